#!/usr/bin/python3
"""MIDI peer for the melody tests, built on mido (and the WAV files timidity
renders).

  midi_peer.py notes FILE          notes of FILE as mido reads them:
                                   "division N", "tempo BPM" (when given) and
                                   "note CHANNEL PITCH START LENGTH" in ticks
  midi_peer.py fixture KIND FILE   writes a reader fixture of the kind that
                                   phones and editors produce
  midi_peer.py onsets WAV          number of notes struck in a rendered WAV
"""
import array
import sys
import wave

import mido


def notes(path):
    mid = mido.MidiFile(path)
    print("division", mid.ticks_per_beat)
    for track in mid.tracks:
        now = 0
        sounding = {}
        for msg in track:
            now += msg.time
            if msg.type == "set_tempo":
                print("tempo", round(mido.tempo2bpm(msg.tempo)))
            elif msg.type == "note_on" and msg.velocity > 0:
                sounding[(msg.channel, msg.note)] = now
            elif msg.type in ("note_off", "note_on"):
                start = sounding.pop((msg.channel, msg.note), None)
                if start is not None:
                    print("note", msg.channel, msg.note, start, now - start)
        if sounding:
            print("unterminated", len(sounding))


def on(note, time=0, channel=0, velocity=100):
    return mido.Message("note_on", note=note, velocity=velocity, time=time, channel=channel)


def off(note, time=0, channel=0, zero_velocity=True):
    # A note-on of velocity 0 keeps the running status, as most phones write it.
    if zero_velocity:
        return mido.Message("note_on", note=note, velocity=0, time=time, channel=channel)
    return mido.Message("note_off", note=note, velocity=64, time=time, channel=channel)


def melody(track, zero_velocity=True, q=96):
    # C5 quarter, eighth rest, E5 eighth, G5 half.
    track += [on(72), off(72, q, zero_velocity=zero_velocity),
              on(76, q // 2), off(76, q // 2, zero_velocity=zero_velocity),
              on(79), off(79, 2 * q, zero_velocity=zero_velocity)]


def fixture(kind, path):
    q = 96
    mid = mido.MidiFile(type=0, ticks_per_beat=q)
    track = mido.MidiTrack()
    mid.tracks.append(track)
    tempo = mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(100))
    if kind == "running_status":
        track.append(tempo)
        melody(track)
    elif kind == "note_off":
        track += [tempo, mido.Message("program_change", program=80)]
        melody(track, zero_velocity=False)
    elif kind == "format1":
        mid.type = 1
        track += [mido.MetaMessage("track_name", name="Tempo"),
                  mido.MetaMessage("time_signature", numerator=3, denominator=4), tempo]
        notes_track = mido.MidiTrack()
        mid.tracks.append(notes_track)
        notes_track.append(mido.MetaMessage("track_name", name="Melody"))
        melody(notes_track)
    elif kind == "channels":
        # The melody on channel 0 with a bass line and drums struck between
        # its notes; only channel 0 counts, and its lengths must not change.
        track += [tempo,
                  on(72), on(48, 0, channel=1), on(36, q // 4, channel=9), off(36, q // 4, channel=9),
                  mido.Message("control_change", channel=1, control=7, value=90, time=q // 4),
                  off(72, q // 4),
                  off(48, q // 2, channel=1),
                  on(76), mido.Message("pitchwheel", channel=1, pitch=100, time=q // 4), off(76, q // 4),
                  on(79), on(38, q, channel=9), off(38, q // 2, channel=9), off(79, q // 2)]
    elif kind == "sysex":
        track += [mido.Message("sysex", data=[0x7E, 0x7F, 0x09, 0x01]), tempo]
        melody(track)
    elif kind == "no_tempo":
        melody(track)
    elif kind == "overlap":
        # Legato: each note starts before the previous one ends.
        track += [tempo, on(72), on(74, q - 10), off(72, 10), on(76, q - 20), off(74, 20), off(76, q)]
    elif kind == "no_end_of_track":
        track.append(tempo)
        melody(track)
    else:
        raise SystemExit("unknown fixture " + kind)
    mid.save(path)
    if kind == "no_end_of_track":
        data = bytearray(open(path, "rb").read())
        assert data[-3:] == b"\xff\x2f\x00"
        del data[-4:]  # the delta time and the event
        length = int.from_bytes(data[18:22], "big") - 4
        data[18:22] = length.to_bytes(4, "big")
        open(path, "wb").write(bytes(data))


def onsets(path):
    with wave.open(path, "rb") as w:
        channels, width, rate = w.getnchannels(), w.getsampwidth(), w.getframerate()
        frames = w.readframes(w.getnframes())
    if width != 2:
        raise SystemExit("16-bit WAV expected")
    samples = array.array("h", frames)
    hop = rate // 100  # 10 ms
    energy = []
    for start in range(0, len(samples) // channels - hop, hop):
        chunk = samples[start * channels:(start + hop) * channels]
        energy.append(sum(s * s for s in chunk) / len(chunk))
    peak = max(energy) if energy else 0
    count, quiet_since = 0, 99
    for e in energy:
        loud = e > peak * 0.05
        if loud and quiet_since >= 5:
            count += 1
        quiet_since = 0 if loud else quiet_since + 1
    print(count)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "notes":
        notes(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "fixture":
        fixture(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 3 and sys.argv[1] == "onsets":
        onsets(sys.argv[2])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
