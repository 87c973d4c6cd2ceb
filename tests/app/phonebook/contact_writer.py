# Another program writing the contact store while Kalumo exchanges with it:
# it sets the e-mail address of the contacts it is given, and inserts and
# deletes contacts of its own, each write one transaction, until killed.
# Every write goes to the log, one line each, so that its last writes are
# known: "U oid stamp" and "I oid" once committed, "D oid" before.
# Usage: contact_writer.py STORE LOG OID,OID,...
import os
import random
import sqlite3
import sys
import time

EMAIL = 0x4083
LAST_NAME = 0x3A11

store, log_path, given = sys.argv[1], sys.argv[2], [int(x) for x in sys.argv[3].split(",")]
own = []
if os.path.exists(log_path):
    with open(log_path) as f:
        for line in f:
            kind, oid = line.split()[:2]
            if kind == "I":
                own.append(int(oid))
            elif kind == "D" and int(oid) in own:
                own.remove(int(oid))
log = open(log_path, "a", buffering=1)
db = sqlite3.connect(store, timeout=60, isolation_level=None)
rng = random.Random(os.getpid())


def logged(db, code, oid):
    db.execute("INSERT INTO change_log(code, oid) VALUES(?, ?)", (code, oid))
    db.execute("UPDATE meta SET value = value + 1 WHERE key = 'modified'")


while True:
    pick = rng.random()
    db.execute("BEGIN IMMEDIATE")
    if pick < 0.7 or not own:
        oid = rng.choice(given)
        stamp = time.monotonic_ns()
        value = "w%d@other.example.org" % stamp
        db.execute("DELETE FROM property WHERE oid = ? AND id = ?", (oid, EMAIL))
        db.execute("INSERT INTO property(oid, id, value, folded) VALUES(?, ?, ?, ?)", (oid, EMAIL, value, value))
        logged(db, 1030, oid)
        db.execute("COMMIT")
        log.write("U %d %d\n" % (oid, stamp))
    elif pick < 0.85:
        oid = db.execute("INSERT INTO contact DEFAULT VALUES").lastrowid
        name = "Own%d" % oid
        db.execute("INSERT INTO property(oid, id, value, folded) VALUES(?, ?, ?, ?)",
                   (oid, LAST_NAME, name, name.lower()))
        logged(db, 1025, oid)
        db.execute("COMMIT")
        own.append(oid)
        log.write("I %d\n" % oid)
    else:
        oid = own.pop(rng.randrange(len(own)))
        log.write("D %d\n" % oid)
        db.execute("DELETE FROM contact WHERE oid = ?", (oid,))
        logged(db, 1027, oid)
        db.execute("COMMIT")
