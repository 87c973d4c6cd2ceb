#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/DevicePath.h"
#include "tests/support/TestSupport.h"
#include "tests/vcard/TreeDump.h"
#include "vcard/VObject.h"
#include "vcard/VersitParser.h"

using namespace std::string_literals;

namespace {

std::vector<std::string> g_errors;
void CollectError(const char* message) { g_errors.push_back(message); }

class VersitParser : public testing::Test {
 protected:
  void SetUp() override {
    g_errors.clear();
    registerMimeErrorHandler(CollectError);
  }
  void TearDown() override {
    registerMimeErrorHandler(nullptr);
    clearNameTable();
  }
  static std::string Parse(const std::string& text) {
    VObject* list = Parse_MIME(text.data(), text.size());
    std::string dump = list ? DumpList(list) : "(failed)";
    freeObjectList(list);
    return dump;
  }
};

struct ParseCase {
  const char* what;
  std::string input;
  std::string tree;
};

const ParseCase kCases[] = {
    {"fields of N carry their length, without a NUL",
     "BEGIN:VCARD\r\nN:Doe;John\r\nEND:VCARD\r\n", "VCARD{N{F='Doe' G='John'}}"},
    {"bare parameters and a value", "BEGIN:VCARD\r\nTEL;HOME;VOICE:123\r\nEND:VCARD\r\n",
     "VCARD{TEL='123'{HOME VOICE}}"},
    {"a folded line reads as one space", "BEGIN:VCARD\r\nTEL:123\r\n 456\r\nEND:VCARD\r\n", "VCARD{TEL='123 456'}"},
    {"quoted-printable line breaks and a soft line break",
     "BEGIN:VCARD\r\nNOTE;ENCODING=QUOTED-PRINTABLE:one=0D=0Atwo=\r\n three\r\nEND:VCARD\r\n",
     "VCARD{NOTE='one\\x0D\\x0Atwo three'{ENCODING='QUOTED-PRINTABLE'}}"},
    {"lower-case quoted-printable hex decodes",
     "BEGIN:VCARD\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=c3=bcller;J=C3=BCrgen\r\nEND:VCARD\r\n",
     "VCARD{N{CHARSET='UTF-8' ENCODING='QUOTED-PRINTABLE' F='M\\xC3\\xBCller' G='J\\xC3\\xBCrgen'}}"},
    {"an = that starts no escape stays text",
     "BEGIN:VCARD\r\nNOTE;QP:a=4 b=XY=G\r\nEND:VCARD\r\n", "VCARD{NOTE='a=4 b=XY=G'{QUOTED-PRINTABLE}}"},
    {"the QP parameter switches decoding", "BEGIN:VCARD\r\nNOTE;QP:=41=42\r\nEND:VCARD\r\n",
     "VCARD{NOTE='AB'{QUOTED-PRINTABLE}}"},
    {"a group becomes a Grouping child", "BEGIN:VCARD\r\nitem1.TEL;HOME:1\r\nEND:VCARD\r\n",
     "VCARD{TEL='1'{Grouping='item1' HOME}}"},
    {"a card without END ends with its last value", "BEGIN:VCARD\r\nN:Doe\r\nTEL:12", "VCARD{N{F='Doe'} TEL='12'}"},
    {"BEGIN of an unknown object is a property", "BEGIN:VCARD\r\nBEGIN:VNOTE\r\nEND:VCARD\r\n",
     "VCARD{BEGIN='VNOTE'}"},
    {"an object name of 40 characters ends the input",
     "BEGIN:VCARD\r\nN:A\r\nEND:VCARD\r\nBEGIN:" + std::string(40, 'X') + "\r\nN:B\r\n", "VCARD{N{F='A'}}"},
    {"escaped semicolon and backslash", "BEGIN:VCARD\r\nN:Do\\;e;C:\\\\x\\y\r\nEND:VCARD\r\n",
     "VCARD{N{F='Do;e' G='C:\\x5Cx\\x5Cy'}}"},
    {"escapes also hold inside quoted-printable",
     "BEGIN:VCARD\r\nNOTE;ENCODING=QUOTED-PRINTABLE:=41\\;=42\r\nEND:VCARD\r\n",
     "VCARD{NOTE='A;B'{ENCODING='QUOTED-PRINTABLE'}}"},
    {"empty values are values", "BEGIN:VCARD\r\nN:;John\r\nTEL:\r\nEND:VCARD\r\n",
     "VCARD{N{F='' G='John'} TEL=''}"},
    {"a value after the last field is the property's own",
     "BEGIN:VCARD\r\nN:a;b;c;d;e;f;g\r\nEND:VCARD\r\n", "VCARD{N='g'{F='a' G='b' ADDN='c' NPRE='d' NSUF='e'}}"},
    {"LF-only line ends and several cards",
     "BEGIN:VCARD\nN:A\nEND:VCARD\n\nBEGIN:VCARD\nN:B\nEND:VCARD\n", "VCARD{N{F='A'}} | VCARD{N{F='B'}}"},
    {"CR-only and LF CR line ends", "BEGIN:VCARD\rN:A\rTEL:1\n\rEND:VCARD", "VCARD{N{F='A'} TEL='1'}"},
    {"a NUL inside a value is an ordinary character", "BEGIN:VCARD\r\nNOTE:a\0b\r\nEND:VCARD"s,
     "VCARD{NOTE='a\\x00b'}"},
    {"BASE64 ends at the empty line",
     "BEGIN:VCARD\r\nPHOTO;ENCODING=BASE64;TYPE=GIF:\r\n    R0lG\r\n    ODlh\r\n\r\nTEL:1\r\nEND:VCARD\r\n",
     "VCARD{PHOTO=raw:474946383961{ENCODING='BASE64' TYPE='GIF' DATASIZE=6} TEL='1'}"},
    {"BASE64 without an empty line ends at the next property",
     "BEGIN:VCARD\r\nPHOTO;BASE64:\r\n R0lGODlh\r\n AQAB\r\nTEL;CELL:1\r\nEND:VCARD\r\n",
     "VCARD{PHOTO=raw:474946383961010001{BASE64 DATASIZE=9} TEL='1'{CELL}}"},
    {"unindented BASE64 lines go on until the next property",
     "BEGIN:VCARD\nPHOTO;ENCODING=BASE64:R0lG\nODlh\nEND:VCARD\n",
     "VCARD{PHOTO=raw:474946383961{ENCODING='BASE64' DATASIZE=6}}"},
    {"bad BASE64 is dropped and the next property survives",
     "BEGIN:VCARD\r\nPHOTO;BASE64:R0l*G\r\n AAAA\r\nTEL:1\r\nEND:VCARD\r\n",
     "VCARD{PHOTO=raw:{BASE64 DATASIZE=0} TEL='1'}"},
    {"the encoding of one line does not reach the next",
     "BEGIN:VCARD\r\nNOTE;QP;QP:=41\r\nTITLE:=42\r\nEND:VCARD\r\n",
     "VCARD{NOTE='A'{QUOTED-PRINTABLE QUOTED-PRINTABLE} TITLE='=42'}"},
    {"UCS2 values keep their bytes and length",
     "BEGIN:VCARD\r\nTEL;CHARSET=UCS2:\0" "1\0" "2\0;\r\nEND:VCARD\r\n"s,
     "VCARD{TEL='\\x001\\x002\\x00;'{CHARSET='UCS2'}}"},
    {"a calendar with an event and a to-do",
     "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nSUMMARY:Meet\r\nEND:VEVENT\r\n"
     "BEGIN:VTODO\r\nDUE:20240101T000000\r\nEND:VTODO\r\nEND:VCALENDAR\r\n",
     "VCALENDAR{VERSION='1.0' VEVENT{SUMMARY='Meet'} VTODO{DUE='20240101T000000'}}"},
    {"an alarm's fields", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDALARM:19960415T235000;PT5M;2;Wake up\r\n"
     "END:VEVENT\r\nEND:VCALENDAR\r\n",
     "VCALENDAR{VEVENT{DALARM{RUNTIME='19960415T235000' SNOOZETIME='PT5M' REPEATCOUNT='2' DISPLAYSTRING='Wake up'}}}"},
    {"parameters with values take their canonical names",
     "BEGIN:VCARD\r\nNOTE;encoding=qp;charset=iso-8859-2:x\r\nEND:VCARD\r\n",
     "VCARD{NOTE='x'{ENCODING='QUOTED-PRINTABLE' CHARSET='iso-8859-2'}}"},
    {"an empty card", "BEGIN:VCARD\r\nEND:VCARD\r\n", "VCARD"},
    {"3.0 escapes, and folding drops the blank",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE:a\\nb\\, c\\; d\\: e\\N\r\n f\r\nEND:VCARD\r\n",
     "VCARD{VERSION='3.0' NOTE='a\\x0Ab, c; d: e\\x0Af'}"},
    {"2.1 keeps those backslashes and folds to a blank",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE:a\\,b\\n\r\n c\r\nEND:VCARD\r\n", "VCARD{VERSION='2.1' NOTE='a\\x5C,b\\x5Cn c'}"},
    {"the next card goes by its own version",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nEND:VCARD\r\nBEGIN:VCARD\r\nNOTE:a\\,b\r\nEND:VCARD\r\n",
     "VCARD{VERSION='3.0'} | VCARD{NOTE='a\\x5C,b'}"},
    {"3.0's ENCODING=b is BASE64",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nPHOTO;ENCODING=b;TYPE=GIF:R0lG\r\n ODlh\r\nTEL:1\r\nEND:VCARD\r\n",
     "VCARD{VERSION='3.0' PHOTO=raw:474946383961{ENCODING='b' TYPE='GIF' DATASIZE=6} TEL='1'}"},
    {"a soft line break written as ==", "BEGIN:VCARD\r\nNOTE;QP:ab==\r\ngh=\r\ni\r\nEND:VCARD\r\n",
     "VCARD{NOTE='abghi'{QUOTED-PRINTABLE}}"},
    {"a soft line break directly before a field's ;",
     "BEGIN:VCARD\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Doe=\r\n;Jo\r\nTEL:1\r\nEND:VCARD\r\n",
     "VCARD{N{CHARSET='UTF-8' ENCODING='QUOTED-PRINTABLE' F='Doe' G='Jo'} TEL='1'}"},
    {"soft breaks before the ;s of ADR and ORG, and after one",
     "BEGIN:VCARD\r\nADR;QP:;;Main St=\r\n;Town=\r\n;=\r\n;12345\r\nORG;QP:Acme=\r\n;Sales\r\nEND:VCARD\r\n",
     "VCARD{ADR{QUOTED-PRINTABLE BOX='' EXT ADD='' STREET='Main St' L='Town' R='' PC='12345'} "
     "ORG{QUOTED-PRINTABLE ORGNAME='Acme' OUN='Sales'}}"},
    {"a code split by a soft break between its digits or after its =",
     "BEGIN:VCARD\r\nN;QP:=D0=9A=D=\r\n0=A1;=D0=9A==\r\nD0=A1\r\nNOTE;QP:a=4=\r\n=\r\n1==\r\n=42\r\nEND:VCARD\r\n",
     "VCARD{N{QUOTED-PRINTABLE F='\\xD0\\x9A\\xD0\\xA1' G='\\xD0\\x9A\\xD0\\xA1'} NOTE='aAB'{QUOTED-PRINTABLE}}"},
    {"a bare LF inside a CR LF card: dropped from a number, kept in a text",
     "BEGIN:VCARD\r\nTEL;CELL:+49170\n1234567\r\nNOTE:one\ntwo\r\nTEL:1\nNOTE:x\r\nEND:VCARD\r\n",
     "VCARD{TEL='+491701234567'{CELL} NOTE='one\\x0Atwo' TEL='1' NOTE='x'}"},
    {"a grouped alias takes the canonical name as an ungrouped one does",
     "BEGIN:VCARD\r\nitem1.CID:a\r\nCID:b\r\nEND:VCARD\r\n",
     "VCARD{CONTENT-ID='a'{Grouping='item1'} CONTENT-ID='b'}"},
    {"a quoted parameter value holds \":\" and \";\"",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nADR;TYPE=WORK;X-LABEL=\"a:b;c\":;;Main St;Town;;12345;Land\r\nEND:VCARD\r\n",
     "VCARD{VERSION='3.0' ADR{TYPE='WORK' X-LABEL='a:b;c' BOX='' EXT ADD='' STREET='Main St' L='Town' R='' "
     "PC='12345' C='Land'}}"},
    {"a quoted parameter value holds blanks, and a list may mix quoted and bare values",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nADR;TYPE=\"Both work and home\":;;Main St\r\n"
     "TEL;TYPE=\"a b\",cell:1\r\nEND:VCARD\r\n",
     "VCARD{VERSION='3.0' ADR{TYPE='Both work and home' BOX='' EXT ADD='' STREET='Main St'} TEL='1'{TYPE='a b,cell'}}"},
    {"3.0 unfolds inside a name, a parameter and a quoted value",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nTEL;TYPE=VOICE,M\r\n\tSG,WORK:+15551234\r\nEM\r\n AIL;TY\r\n PE=INTERNET:a@b\r\n"
     "NOTE;X-A=\"x\r\n y\";\r\n X-B=z:n\r\nEND:VCARD\r\n",
     "VCARD{VERSION='3.0' TEL='+15551234'{TYPE='VOICE,MSG,WORK'} EMAIL='a@b'{TYPE='INTERNET'} NOTE='n'{X-A='xy' X-B='z'}}"},
    {"a quote in a 2.1 card is honoured as well",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE;X-LABEL=\"a:b\":n\r\nEND:VCARD\r\n", "VCARD{VERSION='2.1' NOTE='n'{X-LABEL='a:b'}}"},
    {"a quote left open drops its line only",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nN:A\r\nADR;X-LABEL=\"a:;;Main St\r\nTEL:1\r\nEND:VCARD\r\n",
     "VCARD{VERSION='3.0' N{F='A'} TEL='1'}"},
    {"a broken line is dropped and the rest read",
     "BEGIN:VCARD\r\nN:A\r\nBROKEN\r\nTEL:1\r\nX;=:2\r\nEMAIL:e\r\nEND:VCARD\r\n", "VCARD{N{F='A'} TEL='1' EMAIL='e'}"},
    {"a foreign END inside a card is skipped", "BEGIN:VCARD\r\nEND:VCALENDAR\r\nN:A\r\nEND:VCARD\r\n",
     "VCARD{N{F='A'}}"},
    {"a card may not nest", "BEGIN:VCARD\r\nBEGIN:VCARD\r\nN:A\r\nEND:VCARD\r\n", "VCARD{N{F='A'}}"},
    {"text before the first object fails the parse", "VERSION:2.1\r\nBEGIN:VCARD\r\nEND:VCARD\r\n", "(failed)"},
    {"empty input fails", "", "(failed)"},
    {"a card cut off between lines fails", "BEGIN:VCARD\r\nN:A\r\n", "(failed)"},
    {"a UCS2 value cut off by the end of input fails",
     "BEGIN:VCARD\r\nTEL;CHARSET=UCS2:\0" "1\0"s, "(failed)"},
};

TEST_F(VersitParser, ReadsEachCase) {
  for (const auto& c : kCases) EXPECT_EQ(Parse(c.input), c.tree) << c.what;
}

TEST_F(VersitParser, ReportsErrorsWithTheirLineAndGoesQuietAfterwards) {
  EXPECT_EQ(Parse("BEGIN:VCARD\r\nN:A\r\n:bad\r\nTEL:1\r\nEND:VCARD\r\n"), "VCARD{N{F='A'} TEL='1'}");
  EXPECT_EQ(g_errors, std::vector<std::string>{"syntax error at line 3"});

  // Two errors in a row: the second comes before three good tokens.
  g_errors.clear();
  Parse("BEGIN:VCARD\r\n:x\r\n:y\r\nEND:VCARD\r\n");
  EXPECT_EQ(g_errors.size(), 1u);

  // A property that cannot be read is told each time, by the line it began
  // on, also right after another; the lines around it stay.
  g_errors.clear();
  EXPECT_EQ(Parse("BEGIN:VCARD\r\nVERSION:3.0\r\nADR;X-A=\"a:b\r\nTEL;X-\r\n B=\"c:1\r\nNOTE;=:x\r\nEMAIL:e\r\nEND:VCARD\r\n"),
            "VCARD{VERSION='3.0' EMAIL='e'}");
  EXPECT_EQ(g_errors, (std::vector<std::string>{"syntax error at line 3", "syntax error at line 4",
                                                "syntax error at line 6"}));

  g_errors.clear();
  Parse("BEGIN:VCARD\r\nN;QP;QP;QP;QP;QP;QP;QP;QP:=41\r\nEND:VCARD\r\n");
  ASSERT_FALSE(g_errors.empty());
  EXPECT_EQ(g_errors[0], "lexical context stack overflow at line 2");

  // An END with no open object is told, and the cards around it stay.
  g_errors.clear();
  EXPECT_EQ(Parse("BEGIN:VCARD\r\nN:A\r\nEND:VCARD\r\nEND:VCARD\r\nBEGIN:VCARD\r\nN:B\r\nEND:VCARD\r\n"),
            "VCARD{N{F='A'}} | VCARD{N{F='B'}}");
  EXPECT_EQ(g_errors, std::vector<std::string>{"pop on empty Object Stack\n at line 4"});

  g_errors.clear();
  registerMimeErrorHandler(nullptr);
  Parse("garbage");
  EXPECT_TRUE(g_errors.empty());
}

TEST_F(VersitParser, ReadsExactlyTheLengthGiven) {
  std::string text = "BEGIN:VCARD\r\nN:Doe\r\nEND:VCARD\r\n";
  VObject* list = Parse_MIME(text.data(), 16);  // cut inside "Doe"
  EXPECT_EQ(DumpList(list), "VCARD{N{F='D'}}");
  freeObjectList(list);
}

TEST_F(VersitParser, ReadsFilesByTheirDevicePath) {
  ASSERT_TRUE(platform::CreateDeviceFolders(u"\\My Documents"));
  auto host = platform::ResolveDevicePath(u"\\My Documents\\card.vcf");
  ASSERT_TRUE(host);
  testsupport::WriteFileBytes(*host, {'B', 'E', 'G', 'I', 'N', ':', 'V', 'C', 'A', 'R', 'D', '\n', 'N', ':', 'X',
                                      '\n', 'E', 'N', 'D', ':', 'V', 'C', 'A', 'R', 'D', '\n'});
  // Folder and file names match without regard to case.
  VObject* list = Parse_MIME_FromFileName("\\my documents\\CARD.VCF");
  EXPECT_EQ(DumpList(list), "VCARD{N{F='X'}}");
  freeObjectList(list);

  EXPECT_EQ(Parse_MIME_FromFileName("\\My Documents\\missing.vcf"), nullptr);
  EXPECT_EQ(g_errors, std::vector<std::string>{"can't open file '\\My Documents\\missing.vcf' for reading\n"});
  g_errors.clear();
  EXPECT_EQ(Parse_MIME_FromFileName("\\..\\..\\etc\\passwd"), nullptr);
  EXPECT_EQ(g_errors.size(), 1u);
}

}  // namespace
