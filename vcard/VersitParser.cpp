#include "vcard/VersitParser.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/DevicePath.h"
#include "platform/core/FileIO.h"
#include "platform/core/Text.h"
#include "vcard/VObject.h"

namespace {

std::atomic<MimeErrorHandler> g_errorHandler{nullptr};

void Report(const char* format, ...) {
  MimeErrorHandler handler = g_errorHandler.load();
  if (!handler) return;
  char message[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  handler(message);
}

constexpr int kEnd = -1;

// The input with line ends read as one line feed, whatever their form
// (CR LF, LF CR, CR, LF). Positions can be saved and restored, which serves
// every look-ahead of the lexer.
class Input {
 public:
  Input(const unsigned char* data, size_t size) : data_(data), size_(size) {}

  int peek() const {
    if (pos_ >= size_) return kEnd;
    unsigned char c = data_[pos_];
    return c == '\r' ? '\n' : c;
  }
  int get() {
    if (pos_ >= size_) return kEnd;
    unsigned char c = data_[pos_++];
    if (c == '\r' || c == '\n') {
      unsigned char pair = c == '\r' ? '\n' : '\r';
      if (pos_ < size_ && data_[pos_] == pair) ++pos_;
      return '\n';
    }
    return c;
  }
  // The character after the next one.
  int peekSecond() const {
    Input probe = *this;
    probe.get();
    return probe.peek();
  }

  size_t position() const { return pos_; }
  void seek(size_t pos) { pos_ = pos; }
  const unsigned char* raw() const { return data_; }
  size_t size() const { return size_; }

 private:
  const unsigned char* data_;
  size_t size_;
  size_t pos_ = 0;
};

enum class Token {
  Equals, Colon, Semicolon, LineSeparator,
  BeginVCard, EndVCard, BeginVCalendar, EndVCalendar, BeginVEvent, EndVEvent, BeginVTodo, EndVTodo,
  Word, String, EndOfInput,
};

enum class Mode { VCard, VCalendar, VEvent, VTodo, Value, Base64, QuotedPrintable, Ucs2 };

constexpr size_t kMaxModes = 9;
constexpr int kMaxObjects = 10;
constexpr size_t kMaxBeginName = 31;
constexpr int kQuietTokensAfterError = 3;

inline bool IsBlank(int c) { return c == ' ' || c == '\t'; }
inline bool EndsWord(int c) {
  return c == kEnd || c == 0 || IsBlank(c) || c == '\n' || c == ';' || c == ':' || c == '=';
}

bool EqualsNoCase(const std::string& a, const char* b) { return NamesEqual(a.c_str(), b); }

int Base64Digit(int c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

int HexDigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Decoded BASE64 bytes, in a runtime-heap buffer that the tree takes over.
struct RawData {
  unsigned char* data = nullptr;
  size_t size = 0;
  size_t capacity = 0;

  ~RawData() { std::free(data); }
  bool append(unsigned char byte) {
    if (size == capacity) {
      size_t grown = capacity ? capacity * 4 : 1024;
      auto* p = static_cast<unsigned char*>(std::realloc(data, grown));
      if (!p) return false;
      data = p;
      capacity = grown;
    }
    data[size++] = byte;
    return true;
  }
  void drop() {
    std::free(data);
    data = nullptr;
    size = capacity = 0;
  }
  unsigned char* release() {
    unsigned char* p = data ? data : static_cast<unsigned char*>(std::malloc(1));
    data = nullptr;
    size = capacity = 0;
    return p;
  }
};

enum class LineResult { Done, CardClosed, Failed };

class Parser {
 public:
  Parser(const unsigned char* data, size_t size) : in_(data, size) {}

  VObject* run();

 private:
  // lexer
  Token lexBody();
  bool skipFold();
  bool lexParameterValue();
  Token matchBeginEnd(bool isEnd);
  Token lexValue();
  Token lexUcs2();
  int valueChar(bool quotedPrintable, bool& literal);
  void skipSoftBreaks();
  void lexText(bool quotedPrintable);
  void lexBase64();
  bool strayLineFeed() const;
  bool nextLineIsProperty() const;
  void skipBase64Rest();
  bool base64EndsAtLineEnd();
  bool withinMode(Mode m) const;
  Mode innermostEncoding() const;
  bool pushMode(Mode m);
  void popModes(size_t depth) { modes_.resize(depth); }

  // grammar
  LineResult parseObject(VObject* object, Mode mode, int depth);
  LineResult parseProperty(VObject* object);
  void addParameter(VObject* prop, const std::string& name, const std::string* value);
  void storeValue(VObject* prop, const char* const*& fields);
  void syntaxError();
  void tokenRead() {
    if (quietTokens_ > 0) --quietTokens_;
  }
  void skipRestOfLine();

  Input in_;
  int line_ = 1;
  std::vector<Mode> modes_;
  int quietTokens_ = 0;
  std::string text_;          // text of the last word or string
  RawData raw_;               // data of the last BASE64 string
  bool rawValue_ = false;     // the last string was BASE64
  bool base64Due_ = false;    // the line's BASE64 data is still to be read
  bool lineEndBefore_ = false;  // a line end was skipped before the last body token
  size_t tokenStart_ = 0;
  bool crlfLines_ = false;  // the BEGIN line of the card being read ends with CR LF
  bool version3_ = false;   // the card being read says VERSION:3.0 or later
  bool componentStarts_ = false;  // the next text follows a ";" of a structured value
  bool numberValue_ = false;  // the value being read is a TEL's
  bool structured_ = false;   // the property has fields, which ";" separates
};

// ---- lexer ----

bool Parser::withinMode(Mode m) const {
  for (Mode x : modes_)
    if (x == m) return true;
  return false;
}

Mode Parser::innermostEncoding() const {
  for (auto it = modes_.rbegin(); it != modes_.rend(); ++it)
    if (*it == Mode::Base64 || *it == Mode::QuotedPrintable) return *it;
  return Mode::Value;
}

bool Parser::pushMode(Mode m) {
  // The value mode must always find room, or the line's value would be read
  // as names; encodings give way first.
  size_t limit = m == Mode::Value ? kMaxModes : kMaxModes - 1;
  if (modes_.size() >= limit) {
    Report("%s at line %d", "lexical context stack overflow", line_);
    return false;
  }
  modes_.push_back(m);
  return true;
}

Token Parser::lexBody() {
  lineEndBefore_ = false;
  for (;;) {
    int c = in_.peek();
    // A NUL between names would make an empty name, which no text can hold.
    if (IsBlank(c) || c == 0) {
      in_.get();
    } else if (skipFold()) {
      continue;
    } else if (c == '\n') {
      in_.get();
      ++line_;
      lineEndBefore_ = true;
    } else {
      break;
    }
  }
  tokenStart_ = in_.position();
  int c = in_.peek();
  switch (c) {
    case kEnd: return Token::EndOfInput;
    case ':': in_.get(); return Token::Colon;
    case ';': in_.get(); return Token::Semicolon;
    case '=': in_.get(); return Token::Equals;
    default: break;
  }
  text_.clear();
  while (skipFold() || !EndsWord(in_.peek()))
    if (!EndsWord(in_.peek())) text_.push_back(static_cast<char>(in_.get()));
  if (EqualsNoCase(text_, "begin")) return matchBeginEnd(false);
  if (EqualsNoCase(text_, "end")) return matchBeginEnd(true);
  return Token::Word;
}

// A 3.0 card is unfolded before it is split: a line end and the one blank
// after it go, wherever they stand in a name or its parameters. (2.1 folds
// only where a blank may stand anyway.)
bool Parser::skipFold() {
  if (!version3_ || in_.peek() != '\n' || !IsBlank(in_.peekSecond())) return false;
  in_.get();
  in_.get();
  ++line_;
  return true;
}

// A parameter's value: a word, or quoted text that may hold ":", ";", "="
// and blanks (3.0), or a list of those joined by ",". False when a quote
// is not closed on its line.
bool Parser::lexParameterValue() {
  for (;;) {
    if (IsBlank(in_.peek())) in_.get();
    else if (!skipFold()) break;
  }
  if (in_.peek() != '"') return lexBody() == Token::Word;
  lineEndBefore_ = false;
  tokenStart_ = in_.position();
  text_.clear();
  for (;;) {
    if (in_.peek() == '"') {
      in_.get();
      for (;;) {
        if (skipFold()) continue;
        int c = in_.peek();
        if (c == kEnd || c == '\n') return false;
        in_.get();
        if (c == '"') break;
        text_.push_back(static_cast<char>(c));
      }
    }
    while (skipFold() || (!EndsWord(in_.peek()) && in_.peek() != '"' && in_.peek() != ','))
      if (!EndsWord(in_.peek())) text_.push_back(static_cast<char>(in_.get()));
    if (in_.peek() != ',') return true;
    text_.push_back(static_cast<char>(in_.get()));
  }
}

Token Parser::matchBeginEnd(bool isEnd) {
  size_t afterWord = in_.position();
  while (IsBlank(in_.peek())) in_.get();
  if (in_.peek() != ':') {
    in_.seek(afterWord);
    return Token::Word;
  }
  size_t colon = in_.position();
  in_.get();
  while (IsBlank(in_.peek())) in_.get();
  std::string name;
  while (!EndsWord(in_.peek())) {
    if (name.size() == kMaxBeginName) return Token::EndOfInput;  // no object has such a name
    name.push_back(static_cast<char>(in_.get()));
  }
  static const struct {
    const char* name;
    Token begin, end;
  } kObjects[] = {
      {"vcard", Token::BeginVCard, Token::EndVCard},
      {"vcalendar", Token::BeginVCalendar, Token::EndVCalendar},
      {"vevent", Token::BeginVEvent, Token::EndVEvent},
      {"vtodo", Token::BeginVTodo, Token::EndVTodo},
  };
  for (const auto& o : kObjects)
    if (EqualsNoCase(name, o.name)) return isEnd ? o.end : o.begin;
  // BEGIN:VNOTE and the like are ordinary properties named BEGIN or END.
  in_.seek(colon);
  return Token::Word;
}

Token Parser::lexValue() {
  rawValue_ = false;
  if (withinMode(Mode::Ucs2) && innermostEncoding() == Mode::Value) return lexUcs2();
  // BASE64 data usually starts on the line after the colon.
  if (base64Due_ && innermostEncoding() == Mode::Base64) {
    base64Due_ = false;
    lexBase64();
    return Token::String;
  }
  int c = in_.peek();
  if (c == kEnd) return Token::EndVCard;  // the card ends with its last value
  if (c == ';' && structured_) {
    in_.get();
    // A component keeps its blanks (the postal code " 94043"); a fold right
    // after the ";" is no part of it.
    while (in_.peek() == '\n' && IsBlank(in_.peekSecond())) {
      in_.get();
      in_.get();
      ++line_;
    }
    componentStarts_ = true;
    return Token::Semicolon;
  }
  if (c == '\n') {
    in_.get();
    ++line_;
    while (in_.peek() == '\n') {
      in_.get();
      ++line_;
    }
    return Token::LineSeparator;
  }
  text_.clear();
  switch (innermostEncoding()) {
    case Mode::Base64: lexBase64(); break;
    case Mode::QuotedPrintable: lexText(true); break;
    default: lexText(false); break;
  }
  return Token::String;
}

// A property name (letters, digits, "-", "." of groups) and its ":" or ";".
bool StartsProperty(const unsigned char* p, size_t size) {
  size_t n = 0;
  while (n < size && (std::isalnum(p[n]) || p[n] == '-' || p[n] == '.')) ++n;
  return n > 0 && n < size && (p[n] == ':' || p[n] == ';');
}

// UCS2 text without a transfer encoding is read as raw byte pairs: its
// bytes may look like anything, line ends included, so only an aligned CR LF
// pair ends it, and an aligned ";" byte ends a field of a structured
// property (as older writers put them between the pairs).
Token Parser::lexUcs2() {
  const unsigned char* p = in_.raw();
  size_t pos = in_.position(), size = in_.size();
  if (pos + 1 < size && p[pos] == '\r' && p[pos + 1] == '\n') {
    in_.seek(pos + 2);
    ++line_;
    return Token::LineSeparator;
  }
  if (structured_ && pos < size && p[pos] == ';') {
    in_.seek(pos + 1);
    return Token::Semicolon;
  }
  if (pos + 1 >= size || (p[pos] == 0 && p[pos + 1] == 0)) return Token::EndOfInput;
  size_t end = pos;
  while (end + 1 < size && !(p[end] == '\r' && p[end + 1] == '\n') && !(structured_ && p[end] == ';')) end += 2;
  // A value out of step with its pairs ends at a line end before which the
  // next property begins, so the lines after it are still read.
  for (size_t at = pos + 1; at + 1 < std::min(end, size); at += 2)
    if (p[at] == '\r' && p[at + 1] == '\n' && StartsProperty(p + at + 2, size - at - 2)) {
      end = at;
      break;
    }
  if (end + 1 >= size) return Token::EndOfInput;  // cut off by the end of input
  text_.assign(reinterpret_cast<const char*>(p + pos), end - pos);
  in_.seek(end);
  return Token::String;
}

namespace {

// What a backslash escapes: ";" and itself, and in a 3.0 or 4.0 card also a
// line feed ("\n"), "," and ":", and the quote that address books' exports
// escape ("\"AS IS\""). 0: no escape, the backslash stays.
int Escaped(int c, bool version3) {
  if (c == ';' || c == '\\') return c;
  if (!version3) return 0;
  if (c == 'n' || c == 'N') return '\n';
  return c == ',' || c == ':' || c == '"' ? c : 0;
}

}  // namespace

// The next character of a value, with folds and soft line breaks taken out,
// or kEnd at the line end that ends the value. literal: the character stood
// as itself (a quoted-printable code never separates fields).
int Parser::valueChar(bool quotedPrintable, bool& literal) {
  literal = true;
  for (;;) {
    int c = in_.peek();
    if (c == kEnd) return kEnd;
    if (c == '\n') {
      if (quotedPrintable) return kEnd;
      if (!IsBlank(in_.peekSecond())) {
        if (!strayLineFeed()) return kEnd;
        // Some phones put a bare LF into a value of a CR LF card; a number
        // never holds one.
        in_.get();
        if (numberValue_) continue;
        return '\n';
      }
      // A folded line: in 2.1 the line end and one blank read as one space,
      // in 3.0 both go.
      in_.get();
      in_.get();
      ++line_;
      if (!version3_) return ' ';
      continue;
    }
    in_.get();
    if (!quotedPrintable || c != '=') return c;
    // Phones wrap inside a code too: a soft break may stand after its "="
    // ("==" at a line end) or between its digits ("=D=" CRLF "0").
    size_t afterEquals = in_.position();
    int lineAfterEquals = line_;
    skipSoftBreaks();
    int high = HexDigit(in_.peek());
    if (high >= 0) {
      in_.get();
      skipSoftBreaks();
      int low = HexDigit(in_.peek());
      if (low >= 0) {
        in_.get();
        literal = false;
        return high * 16 + low;
      }
    }
    in_.seek(afterEquals);
    line_ = lineAfterEquals;
    if (in_.peek() == '=' && in_.peekSecond() == '\n') in_.get();  // "==" at a line end, as some phones break
    if (in_.peek() == '\n') {  // soft line break
      in_.get();
      ++line_;
      continue;
    }
    return '=';  // not a code: kept, and what follows is read as text
  }
}

void Parser::skipSoftBreaks() {
  while (in_.peek() == '=' && in_.peekSecond() == '\n') {
    in_.get();
    in_.get();
    ++line_;
  }
}

// A plain or quoted-printable value up to its end or, in a structured
// property, to a ";" of its own. Escapes are read after the line is
// unfolded, so a fold or soft break between "\" and ";" keeps the escape.
void Parser::lexText(bool quotedPrintable) {
  const bool component = componentStarts_;
  componentStarts_ = false;
  if (!quotedPrintable && !component)
    while (IsBlank(in_.peek())) in_.get();
  for (;;) {
    bool literal = true;
    int c = valueChar(quotedPrintable, literal);
    if (c == kEnd) break;
    if (c == ';' && literal && structured_) {
      // Back to the ";" alone: a soft break or fold before it stays read.
      in_.seek(in_.position() - 1);
      break;
    }
    if (c == '\\') {
      size_t after = in_.position();
      int lineAfter = line_;
      bool next = true;
      int escaped = Escaped(valueChar(quotedPrintable, next), version3_);
      if (escaped) {
        text_.push_back(static_cast<char>(escaped));
        continue;
      }
      in_.seek(after);
      line_ = lineAfter;
    }
    text_.push_back(static_cast<char>(c));
  }
}

// At a line end inside a value: true for a bare LF in a card whose lines end
// with CR LF, when the line after it cannot begin a property.
bool Parser::strayLineFeed() const {
  const unsigned char* p = in_.raw();
  size_t pos = in_.position();
  if (!crlfLines_ || p[pos] != '\n' || (pos + 1 < in_.size() && p[pos + 1] == '\r')) return false;
  for (size_t i = pos + 1; i < in_.size() && p[i] != '\r' && p[i] != '\n'; ++i)
    if (p[i] == ':') return false;
  return true;
}

// A BASE64 value ends at an empty line, or where the next property begins
// when the writer left no empty line (several phones do).
bool Parser::nextLineIsProperty() const {
  const unsigned char* p = in_.raw();
  for (size_t i = in_.position(); i < in_.size() && p[i] != '\r' && p[i] != '\n'; ++i)
    if (p[i] == ':' || p[i] == ';') return true;
  return false;
}

void Parser::lexBase64() {
  rawValue_ = true;
  raw_.drop();
  uint32_t bits = 0;
  int bitCount = 0;
  for (;;) {
    int c = in_.peek();
    if (c == kEnd) break;
    if (IsBlank(c)) {
      in_.get();
      continue;
    }
    if (c == '\n') {
      if (base64EndsAtLineEnd()) break;
      continue;
    }
    if (c == '=') {  // padding ends the group
      in_.get();
      bits = 0;
      bitCount = 0;
      continue;
    }
    int digit = Base64Digit(c);
    if (digit < 0) {
      raw_.drop();
      skipBase64Rest();
      return;
    }
    in_.get();
    bits = (bits << 6) | static_cast<uint32_t>(digit);
    bitCount += 6;
    if (bitCount >= 8) {
      bitCount -= 8;
      if (!raw_.append(static_cast<unsigned char>(bits >> bitCount))) {
        Report("%s at line %d", "out of memory while processing BASE64 data\n", line_);
        raw_.drop();
        skipBase64Rest();
        return;
      }
      bits &= (1u << bitCount) - 1;
    }
  }
}

// After bad data: the rest of the value is skipped, up to where it would
// have ended.
void Parser::skipBase64Rest() {
  for (;;) {
    int c = in_.peek();
    if (c == kEnd) return;
    if (c != '\n') {
      in_.get();
    } else if (base64EndsAtLineEnd()) {
      return;
    }
  }
}

// At a line end inside BASE64 data: true when the value ends here. An empty
// line is left as the line separator; so is the line end before the next
// property.
bool Parser::base64EndsAtLineEnd() {
  size_t lineEnd = in_.position();
  in_.get();
  int next = in_.peek();
  if (!IsBlank(next) && next != '\n' && next != kEnd && nextLineIsProperty()) {
    in_.seek(lineEnd);
    return true;
  }
  ++line_;
  return next == '\n' || next == kEnd;
}

// ---- grammar ----

// Whether the card that starts here says VERSION:3.0 or later anywhere up to
// its END:VCARD: its whole text is read by the rules of its version.
bool CardIsVersion3(const unsigned char* p, size_t size) {
  auto startsWith = [&](size_t at, const char* word) {
    for (size_t i = 0; word[i]; ++i)
      if (at + i >= size || (p[at + i] | 0x20) != (word[i] | 0x20)) return false;
    return true;
  };
  for (size_t at = 0; at < size;) {
    while (at < size && IsBlank(p[at])) ++at;
    // A card without its END stops at the next BEGIN.
    if (startsWith(at, "END:VCARD") || startsWith(at, "BEGIN:VCARD")) return false;
    size_t name = at;
    while (name < size && p[name] != '.' && p[name] != ':' && p[name] != ';' && p[name] != '\r' && p[name] != '\n')
      ++name;
    size_t word = name < size && p[name] == '.' ? name + 1 : at;  // after a group
    if (startsWith(word, "VERSION")) {
      size_t v = word + 7;
      while (v < size && IsBlank(p[v])) ++v;
      if (v < size && p[v] == ':') {
        ++v;
        while (v < size && IsBlank(p[v])) ++v;
        if (v < size) return p[v] >= '3' && p[v] <= '9';
      }
    }
    while (at < size && p[at] != '\r' && p[at] != '\n') ++at;
    while (at < size && (p[at] == '\r' || p[at] == '\n')) ++at;
  }
  return false;
}

void Parser::syntaxError() {
  if (quietTokens_ == 0) Report("%s at line %d", "syntax error", line_);
  quietTokens_ = kQuietTokensAfterError;
}

void Parser::skipRestOfLine() {
  for (int c = in_.peek(); c != kEnd && c != '\n'; c = in_.peek()) in_.get();
}

void Parser::addParameter(VObject* prop, const std::string& name, const std::string* value) {
  VObject* child = addInternedProperty(prop, canonicalPropertyName(name.c_str()));
  const char* canonicalValue = nullptr;
  if (value && child) {
    canonicalValue = canonicalPropertyName(value->c_str());
    setStringValue(child, canonicalValue);
  }
  const char* decides = canonicalValue ? canonicalValue : (child ? child->name : nullptr);
  if (decides) {
    if (NamesEqual(decides, "BASE64")) pushMode(Mode::Base64);
    else if (NamesEqual(decides, "QUOTED-PRINTABLE")) pushMode(Mode::QuotedPrintable);
    else if (NamesEqual(decides, "UCS2")) pushMode(Mode::Ucs2);
    else if (version3_ && canonicalValue && NamesEqual(decides, "B") && NamesEqual(child->name, "ENCODING"))
      pushMode(Mode::Base64);  // 3.0's name for BASE64
  }
  releaseName(canonicalValue);
}

void Parser::storeValue(VObject* prop, const char* const*& fields) {
  if (rawValue_) {
    size_t size = raw_.size;
    setRawValueWithSize(prop, raw_.release(), size);
    return;
  }
  VObjectBytes* bytes = newBytes(text_.data(), text_.size());
  if (fields && *fields) {
    setBytesValue(addNamedProperty(prop, *fields), bytes);
    ++fields;
  } else {
    setBytesValue(prop, bytes);
  }
}

LineResult Parser::parseProperty(VObject* object) {
  size_t depth = modes_.size();
  VObject* prop = addGroupedProperty(object, text_.c_str());
  if (!prop) return LineResult::Failed;
  tokenRead();
  const KnownProperty* row = findKnownProperty(prop->name);
  const char* const* fields = row ? row->fields : nullptr;
  numberValue_ = NamesEqual(prop->name, "TEL");
  structured_ = fields != nullptr;

  const int firstLine = line_;
  auto fail = [&](bool rewind) {
    // A property dropped is always told, with the line it began on, so that
    // no line of a card goes in silence.
    Report("%s at line %d", "syntax error", firstLine);
    quietTokens_ = kQuietTokensAfterError;
    removeLastProperty(object);
    popModes(depth);
    // A token that opened a line of its own starts the next property.
    if (rewind) in_.seek(tokenStart_);
    else skipRestOfLine();
    return LineResult::Done;
  };

  Token t = lexBody();
  while (t == Token::Semicolon) {
    tokenRead();
    if (lexBody() != Token::Word) return fail(lineEndBefore_);
    tokenRead();
    std::string name = text_;
    t = lexBody();
    if (t == Token::Equals) {
      tokenRead();
      if (!lexParameterValue()) return fail(lineEndBefore_);
      tokenRead();
      std::string value = text_;
      addParameter(prop, name, &value);
      t = lexBody();
    } else {
      addParameter(prop, name, nullptr);
    }
  }
  if (t == Token::EndOfInput) {
    syntaxError();
    return LineResult::Failed;
  }
  if (t != Token::Colon) return fail(lineEndBefore_);
  tokenRead();

  pushMode(Mode::Value);
  base64Due_ = true;
  LineResult result = LineResult::Done;
  for (;;) {
    t = lexValue();
    if (t == Token::String) {
      storeValue(prop, fields);
      tokenRead();
      t = lexValue();
    } else {
      text_.clear();
      storeValue(prop, fields);  // an empty value is still a value
    }
    if (t == Token::Semicolon) {
      tokenRead();
      continue;
    }
    if (t == Token::LineSeparator) {
      tokenRead();
      break;
    }
    if (t == Token::EndVCard) {
      result = LineResult::CardClosed;
      break;
    }
    syntaxError();  // the input ended inside a UCS2 value
    return LineResult::Failed;
  }
  popModes(depth);
  return result;
}

LineResult Parser::parseObject(VObject* object, Mode mode, int depth) {
  if (depth > kMaxObjects) {
    syntaxError();
    return LineResult::Failed;
  }
  size_t modeDepth = modes_.size();
  pushMode(mode);
  Token endToken = mode == Mode::VCard        ? Token::EndVCard
                   : mode == Mode::VCalendar ? Token::EndVCalendar
                   : mode == Mode::VEvent    ? Token::EndVEvent
                                             : Token::EndVTodo;
  for (;;) {
    Token t = lexBody();
    if (t == endToken) {
      tokenRead();
      popModes(modeDepth);
      return LineResult::Done;
    }
    if (t == Token::Word) {
      LineResult r = parseProperty(object);
      if (r == LineResult::Failed) return r;
      if (r == LineResult::CardClosed) {
        if (mode != Mode::VCard) {
          syntaxError();
          return LineResult::Failed;
        }
        popModes(modeDepth);
        return LineResult::Done;
      }
      continue;
    }
    if (mode == Mode::VCalendar && (t == Token::BeginVEvent || t == Token::BeginVTodo)) {
      tokenRead();
      bool event = t == Token::BeginVEvent;
      VObject* child = addNamedProperty(object, event ? "VEVENT" : "VTODO");
      if (!child) return LineResult::Failed;
      LineResult r = parseObject(child, event ? Mode::VEvent : Mode::VTodo, depth + 1);
      if (r != LineResult::Done) return LineResult::Failed;
      continue;
    }
    syntaxError();
    if (t == Token::EndOfInput) return LineResult::Failed;
    skipRestOfLine();
  }
}

VObject* Parser::run() {
  VObject* list = nullptr;
  VObject** tail = &list;  // a phonebook holds thousands of cards
  for (;;) {
    Token t = lexBody();
    if (t == Token::EndOfInput) break;
    if (t == Token::EndVCard || t == Token::EndVCalendar || t == Token::EndVEvent || t == Token::EndVTodo) {
      // An END with no open object: told, and the cards around it kept.
      Report("%s at line %d", "pop on empty Object Stack\n", line_);
      continue;
    }
    if (t != Token::BeginVCard && t != Token::BeginVCalendar) {
      syntaxError();
      freeObjectList(list);
      return nullptr;
    }
    tokenRead();
    version3_ = CardIsVersion3(in_.raw() + in_.position(), in_.size() - in_.position());
    const unsigned char* p = in_.raw();
    size_t end = in_.position();
    while (end < in_.size() && p[end] != '\r' && p[end] != '\n') ++end;
    crlfLines_ = end + 1 < in_.size() && p[end] == '\r' && p[end + 1] == '\n';
    bool card = t == Token::BeginVCard;
    VObject* object = createNode(card ? "VCARD" : "VCALENDAR");
    if (!object || parseObject(object, card ? Mode::VCard : Mode::VCalendar, 1) != LineResult::Done) {
      freeObject(object);
      freeObjectList(list);
      return nullptr;
    }
    appendToList(tail, object);
    tail = &object->next;
  }
  if (!list) syntaxError();
  return list;
}

// A phonebook of a few thousand cards with photos stays well below this.
constexpr size_t kMaxFileSize = 64u << 20;

}  // namespace

extern "C" {

VObject* Parse_MIME(const char* text, unsigned long length) {
  if (!text) return nullptr;
  // A UTF-8 byte-order mark, as some programs write one before the cards.
  if (length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
    text += 3;
    length -= 3;
  }
  Parser parser(reinterpret_cast<const unsigned char*>(text), length);
  return parser.run();
}

VObject* Parse_MIME_FromFileName(const char* path) {
  std::optional<std::string> host;
  if (path) host = platform::ResolveDevicePath(platform::Utf8ToUtf16(path));
  std::vector<uint8_t> bytes;
  if (!host || !platform::ReadWholeFile(*host, bytes, kMaxFileSize)) {
    Report("can't open file '%s' for reading\n", path ? path : "");
    return nullptr;
  }
  return Parse_MIME(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

MimeErrorHandler registerMimeErrorHandler(MimeErrorHandler handler) {
  g_errorHandler.store(handler);
  return handler;
}

}  // extern "C"
