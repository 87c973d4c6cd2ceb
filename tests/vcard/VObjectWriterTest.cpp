#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/vcard/TreeDump.h"
#include "vcard/VObject.h"
#include "vcard/VObjectWriter.h"
#include "vcard/VersitParser.h"

using namespace std::string_literals;

namespace {

class VObjectWriter : public testing::Test {
 protected:
  void TearDown() override { clearNameTable(); }

  static std::string Write(VObject* object) {
    int length = 0;
    char* text = writeObjectToMemory(nullptr, &length, object);
    if (!text) return "(failed)";
    std::string out(text, static_cast<size_t>(length));
    std::free(text);
    return out;
  }
  static VObject* AddText(VObject* parent, const char* name, const std::string& value) {
    return addPropertyWithBytes(parent, name, newBytes(value.data(), value.size()));
  }
};

TEST_F(VObjectWriter, WritesObjectsPropertiesAndFields) {
  VObject* card = createNode("VCARD");
  VObject* n = addNamedProperty(card, "N");
  AddText(n, "F", "Doe");
  AddText(n, "G", "John");
  addNamedProperty(AddText(card, "TEL", "123"), "HOME");
  EXPECT_EQ(Write(card), "BEGIN:VCARD\r\nN:Doe;John\r\nTEL;HOME:123\r\nEND:VCARD\r\n\r\n");
  freeObject(card);

  struct FieldCase {
    const char* field;
    const char* line;
  } fields[] = {{"F", "N:Doe\r\n"}, {"G", "N:;Doe\r\n"}, {"NSUF", "N:;;;;Doe\r\n"}};
  for (const auto& f : fields) {
    VObject* c = createNode("VCARD");
    AddText(addNamedProperty(c, "N"), f.field, "Doe");
    EXPECT_EQ(Write(c), std::string("BEGIN:VCARD\r\n") + f.line + "END:VCARD\r\n\r\n") << f.field;
    freeObject(c);
  }
}

TEST_F(VObjectWriter, WritesGroupsParametersAndNestedObjects) {
  VObject* cal = createNode("VCALENDAR");
  VObject* event = addNamedProperty(cal, "VEVENT");
  AddText(event, "SUMMARY", "Meet");
  VObject* tel = addGroupedProperty(cal, "A.B.TEL");
  setBytesValue(tel, newBytes("1", 1));
  addNamedProperty(tel, "CHARSET=UTF-8");
  setStringValue(addNamedProperty(tel, "TYPE"), "CELL");
  setULongValue(addNamedProperty(tel, "DATASIZE"), 9);  // internal, never a parameter
  EXPECT_EQ(Write(cal),
            "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:Meet\r\nEND:VEVENT\r\n\r\n"
            "A.B.TEL;CHARSET=UTF-8;TYPE=CELL:1\r\nEND:VCALENDAR\r\n\r\n");
  freeObject(cal);

  VObject* contact = createNode("CONTACT");
  AddText(contact, "N", "x");
  EXPECT_EQ(Write(contact), "");
  freeObject(contact);
}

TEST_F(VObjectWriter, WritesRawDataAsBase64Lines) {
  VObject* card = createNode("VCARD");
  unsigned char* data = static_cast<unsigned char*>(std::malloc(100));
  for (int i = 0; i < 100; ++i) data[i] = static_cast<unsigned char>(i * 7);
  VObject* photo = addNamedProperty(card, "PHOTO");
  addNamedProperty(photo, "BASE64");
  setRawValueWithSize(photo, data, 100);
  std::string text = Write(card);
  const std::string head = "BEGIN:VCARD\r\nPHOTO;BASE64:\r\n";
  ASSERT_EQ(text.compare(0, head.size(), head), 0) << text;
  std::string body = text.substr(head.size());
  // 34 groups: lines of 16, 16 and 2 groups, each begun by four blanks,
  // then the empty line that ends the data.
  size_t first = body.find("\r\n"), second = body.find("\r\n", first + 2), third = body.find("\r\n", second + 2);
  EXPECT_EQ(first, 4u + 64);
  EXPECT_EQ(second - first - 2, 4u + 64);
  EXPECT_EQ(third - second - 2, 4u + 8);
  EXPECT_EQ(body.substr(0, 4), "    ");
  EXPECT_EQ(body.substr(third - 2, 4), "==\r\n");
  EXPECT_EQ(body.substr(third), "\r\n\r\n\r\nEND:VCARD\r\n\r\n");

  VObject* again = Parse_MIME(text.data(), text.size());
  EXPECT_EQ(DumpList(again), DumpTree(card));
  freeObjectList(again);
  freeObject(card);
}

// Values that plain vCard 2.1 text cannot carry as they are.
TEST_F(VObjectWriter, EscapesAndEncodesValuesSoThatTheyReadBack) {
  struct Case {
    const char* what;
    std::string value;
    const char* line;
  } cases[] = {
      {"separator and escape character", "a;b\\c", "NOTE:a\\;b\\\\c\r\n"},
      {"line break", "a\r\nb", "NOTE;ENCODING=QUOTED-PRINTABLE:=61=0D=0A=\r\n=62\r\n"},
      {"a forged property", "x\nTEL:999", "NOTE;ENCODING=QUOTED-PRINTABLE:=78=0A=\r\n=54=45=4C=3A=39=39=39\r\n"},
      {"lone CR and final LF", "a\rb\n", "NOTE;ENCODING=QUOTED-PRINTABLE:=61=0D=62=0A\r\n"},
      {"an embedded NUL", std::string("a\0b", 3), "NOTE;ENCODING=QUOTED-PRINTABLE:=61=00=62\r\n"},
      {"a leading blank", " x", "NOTE;ENCODING=QUOTED-PRINTABLE:=20=78\r\n"},
      {"8-bit and blanks stay raw", "M\xFCller Jr.", "NOTE:M\xFCller Jr.\r\n"},
  };
  for (const auto& c : cases) {
    VObject* card = createNode("VCARD");
    AddText(card, "NOTE", c.value);
    std::string text = Write(card);
    EXPECT_EQ(text.find('\0'), std::string::npos) << c.what;
    EXPECT_EQ(text, std::string("BEGIN:VCARD\r\n") + c.line + "END:VCARD\r\n\r\n") << c.what;
    VObject* again = Parse_MIME(text.data(), text.size());
    ASSERT_NE(again, nullptr) << c.what;
    VObject* note = findProperty(again, "NOTE");
    ASSERT_NE(note, nullptr) << c.what;
    std::string_view read;
    ASSERT_TRUE(valueText(note, &read)) << c.what;
    EXPECT_EQ(read, c.value) << c.what;
    EXPECT_EQ(findProperty(again, "TEL"), nullptr) << c.what;
    freeObjectList(again);
    freeObject(card);
  }
}

TEST_F(VObjectWriter, AQuotedPrintableLineEncodesEveryField) {
  VObject* card = createNode("VCARD");
  VObject* n = addNamedProperty(card, "N");
  AddText(n, "F", "M\xC3\xBC;");
  AddText(n, "G", "J");
  addNamedProperty(n, "CHARSET=UTF-8");
  addNamedProperty(n, "ENCODING=QUOTED-PRINTABLE");
  EXPECT_EQ(Write(card),
            "BEGIN:VCARD\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=4D=C3=BC\\;;=4A\r\nEND:VCARD\r\n\r\n");
  freeObject(card);
}

TEST_F(VObjectWriter, AFixedBufferThatIsTooSmallFails) {
  VObject* card = createNode("VCARD");
  AddText(card, "NOTE", "hello");
  char buffer[64];
  int length = sizeof buffer;
  ASSERT_EQ(writeObjectToMemory(buffer, &length, card), buffer);
  EXPECT_EQ(std::string(buffer), "BEGIN:VCARD\r\nNOTE:hello\r\nEND:VCARD\r\n\r\n");
  EXPECT_EQ(length, 38);
  length = 38;  // no room for the NUL
  EXPECT_EQ(writeObjectToMemory(buffer, &length, card), nullptr);
  freeObject(card);
}

// Parse, write, parse again: the same tree.
TEST_F(VObjectWriter, RoundTripsParsedCards) {
  const std::string cards[] = {
      "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen;;Dr.\r\n"
      "TEL;CELL;PREF:+491701234567\r\nitem1.TEL;HOME;VOICE:030 1234\r\nEMAIL;INTERNET:a@b.de\r\n"
      "ADR;WORK:;;Stra=C3=9Fe 1;Berlin;;10115;DE\r\nNOTE;ENCODING=QUOTED-PRINTABLE:line1=0D=0Aline2\r\n"
      "ORG:Acme;Dev\r\nTITLE:Boss\\;Chief\r\nX-IRMC-LUID:000102\r\nEND:VCARD\r\n",
      "BEGIN:VCARD\r\nN:a;b;c;d;e;f\r\nPHOTO;ENCODING=BASE64;TYPE=JPEG:\r\n /9j/4AAQSkZJRgABAQEASABIAAD\r\n"
      "TEL:1\r\nNOTE;QP:=20lead\r\nX-EMPTY:\r\nEND:VCARD\r\n",
      // A bare UCS2 parameter, BASE64 on a structured property, a NUL between names.
      "BEGIN:VCARD\r\nTEL;UCS2;QP:\0" "1\0=\r\nN;ENCODING=BASE64:QUJD\r\n\r\nX\0Y:1\r\nEND:VCARD\r\n"s,
      "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nDALARM:19960415T235000;PT5M;2;Wake up\r\n"
      "DESCRIPTION;ENCODING=QUOTED-PRINTABLE:a=0Ab\r\nEND:VEVENT\r\nBEGIN:VTODO\r\nSUMMARY:x\r\nEND:VTODO\r\n"
      "END:VCALENDAR\r\n",
  };
  for (const auto& input : cards) {
    VObject* first = Parse_MIME(input.data(), input.size());
    ASSERT_NE(first, nullptr) << input;
    std::string text = Write(first);
    VObject* second = Parse_MIME(text.data(), text.size());
    EXPECT_EQ(DumpList(second), DumpList(first)) << text;
    freeObjectList(first);
    freeObjectList(second);
  }
}

}  // namespace
