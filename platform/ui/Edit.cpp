/*
 * Presents one edit control to the program on top of two Qt widgets, a QLineEdit for single-line
 * edits and a QPlainTextEdit for ES_MULTILINE ones. BuildWidget picks the widget and keeps it in
 * an EditState, which the other methods fetch through StateOf. The program sees line breaks as CR
 * LF while Qt counts one character, so text and positions are converted at the border. Changes by
 * the user arrive through Qt's signals in UserEdited; changes by the program run inside
 * Programmatic, which silences those signals, and EditByProgram then notifies the parent itself if
 * the text really changed.
 */
#include "platform/ui/Edit.h"

#include <QAbstractTextDocumentLayout>
#include <QIntValidator>
#include <QPainter>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextBlock>
#include <QTextLayout>

#include "platform/gdi/DC.h"
#include "platform/gdi/QtBridge.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/InputPanel.h"
#include "platform/ui/detail/Core.h"

namespace ui {
namespace {

// Once BuildWidget is done, exactly one of line and text is set; the methods branch on line and
// take text otherwise.
struct EditState : detail::ControlState {
  QLineEdit* line = nullptr;
  QPlainTextEdit* text = nullptr;
  // True while the program changes the text, which makes UserEdited ignore the signal.
  bool programmatic = false;
  int limit = 30000;
  bool modified = false;
  Edit::PaintOver paintOver;
};

// Null while the window has no implementation object, so the methods test the result before using
// it.
EditState* StateOf(const Window* w) { return w->Impl() ? w->Impl()->Control<EditState>() : nullptr; }

// Text as the program sees it: lines joined by CR LF.
platform::WString ToProgramText(const QString& q) {
  platform::WString out;
  out.reserve(static_cast<size_t>(q.size()));
  for (QChar c : q) {
    // Qt may mark a break by a paragraph separator instead of a newline; both become CR LF.
    if (c == u'\n' || c == QChar::ParagraphSeparator) {
      out += u"\r\n";
    } else {
      out += static_cast<char16_t>(c.unicode());
    }
  }
  return out;
}

QString ToToolkitText(platform::WStringView text) {
  QString out;
  out.reserve(static_cast<qsizetype>(text.size()));
  for (size_t i = 0; i < text.size(); ++i) {
    // The CR of a CR LF pair is skipped and its LF kept, while a lone CR becomes a newline, so
    // each kind of break ends up as one character.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    out += QChar(text[i] == u'\r' ? u'\n' : text[i]);
  }
  return out;
}

// Positions: the program counts CR LF as two characters.
int ToProgramPos(const QString& q, int pos) {
  // Adds one for each break before pos: in "ab", newline, "cd" the d is at 4 for the toolkit and
  // at 5 for the program.
  int breaks = 0;
  for (int i = 0; i < pos && i < q.size(); ++i)
    if (q[i] == u'\n' || q[i] == QChar::ParagraphSeparator) ++breaks;
  return pos + breaks;
}

// The reverse of ToProgramPos. A negative position means the end and one past the end is clamped
// to it. A position between CR and LF goes before the break: in "ab", CR LF, "cd" position 3 gives
// 2 and position 4 gives 3.
int ToToolkitPos(const QString& q, int pos) {
  if (pos < 0) return q.size();
  int ours = 0;
  for (int i = 0; i < q.size(); ++i) {
    int step = (q[i] == u'\n' || q[i] == QChar::ParagraphSeparator) ? 2 : 1;
    if (ours + step > pos) return i;
    ours += step;
  }
  return q.size();
}

// Top of the text line of a line edit, found as the line edit places it
// when it paints (vertically centred in its contents).
int LineEditTextTop(QLineEdit* l) {
  QStyleOptionFrame opt;
  opt.initFrom(l);
  opt.rect = l->rect();
  opt.lineWidth = l->hasFrame() ? l->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, l) : 0;
  opt.midLineWidth = 0;
  opt.state |= QStyle::State_Sunken;
  QRect r = l->style()->subElementRect(QStyle::SE_LineEditContents, &opt, l).marginsRemoved(l->textMargins());
  // The added 1 rounds the centring up: contents 20 high at y 2 with a 15 pixel font give 2 + 6 /
  // 2 = 5.
  return r.y() + (r.height() - l->fontMetrics().height() + 1) / 2;
}

// Lays the owner's drawing over what the toolkit painted on target. The
// owner draws into a bitmap whose pixels all carry a mark in their unused
// fourth byte; drawing clears the mark, so only drawn pixels are laid over.
void PaintOverEdit(detail::WindowImpl* impl, QWidget* target, const QRect& area) {
  auto* st = impl && impl->alive ? impl->Control<EditState>() : nullptr;
  if (!st || !st->paintOver || target->width() <= 0 || target->height() <= 0) return;
  // The negative height asks for rows from the top down, the order in which QImage reads the bits
  // below.
  gdi::Bitmap picture(target->width(), -target->height(), 32);
  if (picture.IsEmpty()) return;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) picture.Row(y)[4 * x + 3] = 0xFF;
  {
    gdi::DC dc(&picture);
    // The owner draws in coordinates of the whole control, but for a multi-line edit the target is
    // the viewport inside it; shifting the origin lines the two up.
    QPoint offset = target->mapTo(impl->Widget(), QPoint(0, 0));
    dc.SetViewportOrg(-offset.x(), -offset.y());
    Edit::PaintOver painter = st->paintOver;  // the painter may replace itself
    painter(dc);
  }
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) {
      uint8_t* p = picture.Row(y) + 4 * x;
      // The fourth byte now becomes alpha: a drawn pixel turns opaque, and one that still has its
      // mark turns fully transparent.
      if (p[3] == 0) p[3] = 0xFF;
      else p[0] = p[1] = p[2] = p[3] = 0;
    }
  QImage over(picture.Bits(), picture.Width(), picture.Height(), picture.Stride(), QImage::Format_ARGB32);
  QPainter p(target);
  p.setClipRect(area);
  p.drawImage(0, 0, over);
}

// The Qt widget of an edit, which paints itself first and then lets the owner's drawing go on top.
template <class Base>
class EditHost : public detail::Host<Base> {
 public:
  using detail::Host<Base>::Host;

 protected:
  void paintEvent(QPaintEvent* e) override {
    // The painter is program code that could destroy the window, so the implementation object is
    // held until the painting is over.
    auto keep = this->weak.lock();
    detail::Host<Base>::paintEvent(e);
    // A scroll area paints on its viewport and not on itself, so the overlay has to go there too.
    if constexpr (std::is_base_of_v<QAbstractScrollArea, Base>) PaintOverEdit(keep.get(), this->viewport(), e->rect());
    else PaintOverEdit(keep.get(), this, e->rect());
  }
};

// The visual lines of a plain-text edit: (block start position + line start).
std::vector<int> VisualLineStarts(QPlainTextEdit* e) {
  // The starts ascend and are in toolkit positions. If "abcdef", newline, "g" wraps after three
  // characters, they are 0, 3 and 7.
  std::vector<int> starts;
  for (QTextBlock b = e->document()->begin(); b.isValid(); b = b.next()) {
    QTextLayout* layout = b.layout();
    // A block that has not been laid out still counts as one line, so the numbering stays
    // complete.
    if (!layout || layout->lineCount() == 0) {
      starts.push_back(b.position());
      continue;
    }
    for (int i = 0; i < layout->lineCount(); ++i) starts.push_back(b.position() + layout->lineAt(i).textStart());
  }
  // Callers index the result, so it must hold at least one line.
  if (starts.empty()) starts.push_back(0);
  return starts;
}

// The user changed the text (the program's own changes are told apart).
void UserEdited(const std::weak_ptr<detail::WindowImpl>& weak) {
  // The lock also keeps the object in memory while the parent's handlers run below.
  auto impl = weak.lock();
  if (!impl || !impl->alive) return;
  auto* st = impl->Control<EditState>();
  if (st->programmatic) return;
  // Set before the parent is told, so a handler that calls GetModify sees the change.
  st->modified = true;
  detail::NotifyParentCommand(impl.get(), EN_UPDATE);
  detail::NotifyParentCommand(impl.get(), EN_CHANGE);
}

}  // namespace

int Edit::ControlKind() const { return detail::kEditKind; }

bool Edit::Create(uint32_t style, const Rect& rect, Window* parent, uint32_t id) {
  return CreateEx(0, u"", u"", style | WS_CHILD, rect, parent, id);
}

void Edit::BuildWidget(detail::WidgetBuilder& b) {
  auto state = std::make_unique<EditState>();
  uint32_t style = b.cs->style;
  std::weak_ptr<detail::WindowImpl> weak = b.impl;
  if (style & ES_MULTILINE) {
    auto* t = new EditHost<QPlainTextEdit>(b.impl, b.parentWidget);
    // Lines wrap unless WS_HSCROLL is set, or ES_AUTOHSCROLL without WS_VSCROLL. With
    // ES_AUTOHSCROLL and WS_VSCROLL together they wrap.
    t->setLineWrapMode((style & WS_HSCROLL) || ((style & ES_AUTOHSCROLL) && !(style & WS_VSCROLL))
                           ? QPlainTextEdit::NoWrap
                           : QPlainTextEdit::WidgetWidth);
    t->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    t->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    t->setReadOnly(style & ES_READONLY);
    // Tab moves to the next control instead of typing a tab character.
    t->setTabChangesFocus(true);
    if (!(style & WS_BORDER)) t->setFrameStyle(QFrame::NoFrame);
    // Set before the signal is connected: the parent is not to hear of the initial text, and
    // UserEdited needs the state that reaches impl->control only at the end.
    t->setPlainText(ToToolkitText(b.cs->text));
    state->text = t;
    QObject::connect(t, &QPlainTextEdit::textChanged, t, [weak] { UserEdited(weak); });
    b.widget = t;
  } else {
    auto* l = new EditHost<QLineEdit>(b.impl, b.parentWidget);
    l->setFrame(style & WS_BORDER);
    l->setReadOnly(style & ES_READONLY);
    if (style & ES_PASSWORD) l->setEchoMode(QLineEdit::Password);
    // Only digits pass; the pattern also matches empty text, so the field can be cleared.
    if (style & ES_NUMBER)
      l->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), l));
    if (style & ES_CENTER) l->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    else if (style & ES_RIGHT) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The limit comes before the text, so an initial text that is too long is cut to it.
    l->setMaxLength(state->limit);
    l->setText(gdi::detail::ToQString(b.cs->text));
    state->line = l;
    QObject::connect(l, &QLineEdit::textChanged, l, [weak](const QString&) { UserEdited(weak); });
    b.widget = l;
  }
  b.widget->setFocusPolicy(Qt::StrongFocus);
  b.impl->control = std::move(state);
  b.impl->plain = false;
}

bool Edit::IsMultiLine() const {
  EditState* st = StateOf(this);
  return st && st->text;
}

namespace {

// Both widgets give one character per break here, so indexes into this text agree with Qt's cursor
// positions.
QString RawText(EditState* st) { return st->line ? st->line->text() : st->text->toPlainText(); }

// Runs an edit operation of the program (not of the user).
template <class Fn>
void Programmatic(EditState* st, Fn&& fn) {
  // The old value is put back rather than false, so a nested call does not end the silence of the
  // outer one.
  bool outer = st->programmatic;
  st->programmatic = true;
  fn();
  st->programmatic = outer;
}

// The same, and the parent hears of it when the text changed.
template <class Fn>
void EditByProgram(Edit& edit, EditState* st, Fn&& fn) {
  // Comparing the text before and after means that an operation without effect, such as pasting
  // the same text over itself, neither sets modified nor notifies the parent.
  platform::WString before = ToProgramText(RawText(st));
  Programmatic(st, fn);
  if (!edit.IsAlive() || ToProgramText(RawText(st)) == before) return;
  st->modified = true;
  detail::NotifyParentCommand(edit.Impl(), EN_UPDATE);
  detail::NotifyParentCommand(edit.Impl(), EN_CHANGE);
}

}  // namespace

// Returns program positions with start not above end; without a selection both are the caret.
std::pair<int, int> Edit::GetSel() const {
  EditState* st = StateOf(this);
  if (!st) return {0, 0};
  if (st->line) {
    if (!st->line->hasSelectedText()) return {st->line->cursorPosition(), st->line->cursorPosition()};
    int s = st->line->selectionStart();
    return {s, s + static_cast<int>(st->line->selectedText().size())};
  }
  QTextCursor c = st->text->textCursor();
  QString q = st->text->toPlainText();
  return {ToProgramPos(q, c.selectionStart()), ToProgramPos(q, c.selectionEnd())};
}

void Edit::GetSel(int& start, int& end) const {
  auto [s, e] = GetSel();
  start = s;
  end = e;
}

void Edit::SetSel(int start, int end, bool noScroll) {
  EditState* st = StateOf(this);
  if (!st) return;
  QString q = RawText(st);
  if (start < 0) {
    // No selection: the caret stays where the selection ended.
    auto [s, e] = GetSel();
    (void)s;
    start = end = e;
  }
  // An end of -1 becomes the end of the text, so SetSel(0, -1) selects everything.
  int a = ToToolkitPos(q, start), b = ToToolkitPos(q, end);
  if (st->line) {
    st->line->setSelection(a, b - a);
    if (a == b) st->line->setCursorPosition(a);
  } else {
    // textCursor() returns a copy, so the change takes effect only with setTextCursor. The anchor
    // goes to start and the caret to end.
    QTextCursor c = st->text->textCursor();
    c.setPosition(a);
    c.setPosition(b, QTextCursor::KeepAnchor);
    st->text->setTextCursor(c);
    if (!noScroll) st->text->ensureCursorVisible();
  }
}

// Replaces the selection, or inserts at the caret when there is none.
void Edit::ReplaceSel(platform::WStringView text, bool) {
  EditState* st = StateOf(this);
  if (!st) return;
  EditByProgram(*this, st, [&] {
    if (st->line) st->line->insert(gdi::detail::ToQString(text));
    else st->text->insertPlainText(ToToolkitText(text));
  });
}

void Edit::Cut() {
  EditState* st = StateOf(this);
  if (!st || IsReadOnly()) return;
  EditByProgram(*this, st, [&] { st->line ? st->line->cut() : st->text->cut(); });
}

void Edit::Copy() {
  EditState* st = StateOf(this);
  if (!st) return;
  st->line ? st->line->copy() : st->text->copy();
}

void Edit::Paste() {
  EditState* st = StateOf(this);
  if (!st || IsReadOnly()) return;
  EditByProgram(*this, st, [&] { st->line ? st->line->paste() : st->text->paste(); });
}

void Edit::Clear() {
  EditState* st = StateOf(this);
  if (!st || IsReadOnly()) return;
  EditByProgram(*this, st, [&] {
    if (st->line) st->line->del();
    else st->text->textCursor().removeSelectedText();
  });
}

bool Edit::Undo() {
  EditState* st = StateOf(this);
  // Tested first, so the result tells whether there was a step to undo.
  if (!st || !CanUndo()) return false;
  EditByProgram(*this, st, [&] { st->line ? st->line->undo() : st->text->undo(); });
  return true;
}

bool Edit::CanUndo() const {
  EditState* st = StateOf(this);
  if (!st) return false;
  return st->line ? st->line->isUndoAvailable() : st->text->document()->isUndoAvailable();
}

void Edit::EmptyUndoBuffer() {
  EditState* st = StateOf(this);
  if (!st) return;
  if (st->line) {
    // The line edit keeps its history until its text is set anew.
    Programmatic(st, [&] {
      QString t = st->line->text();
      // setText moves the caret to the end, so its position is saved and put back. Programmatic
      // keeps the parent from hearing of a text that did not change.
      int pos = st->line->cursorPosition();
      st->line->setText(t);
      st->line->setCursorPosition(pos);
    });
  } else {
    st->text->document()->clearUndoRedoStacks();
  }
}

void Edit::SetReadOnly(bool readOnly) {
  EditState* st = StateOf(this);
  if (!st) return;
  st->line ? st->line->setReadOnly(readOnly) : st->text->setReadOnly(readOnly);
  // The style bit follows the widget, so code that reads the style gets the same answer as
  // IsReadOnly.
  if (readOnly) Impl()->style |= ES_READONLY;
  else Impl()->style &= ~ES_READONLY;
}

bool Edit::IsReadOnly() const {
  EditState* st = StateOf(this);
  return st && (st->line ? st->line->isReadOnly() : st->text->isReadOnly());
}

void Edit::SetLimitText(int max) {
  EditState* st = StateOf(this);
  if (!st) return;
  // Zero or less restores the default of 30000.
  st->limit = max <= 0 ? 30000 : max;
  if (st->line) st->line->setMaxLength(st->limit);
}

int Edit::GetLimitText() const {
  EditState* st = StateOf(this);
  return st ? st->limit : 0;
}

void Edit::SetPasswordChar(char16_t ch) {
  EditState* st = StateOf(this);
  if (!st || !st->line) return;
  // Only zero or not matters: any character switches to Qt's own masking and zero shows the text.
  st->line->setEchoMode(ch ? QLineEdit::Password : QLineEdit::Normal);
}

// Counts lines as displayed, so a wrapped paragraph counts several times and the number can change
// with the width.
int Edit::GetLineCount() const {
  EditState* st = StateOf(this);
  if (!st) return 0;
  if (st->line) return 1;
  return static_cast<int>(VisualLineStarts(st->text).size());
}

int Edit::LineIndex(int line) const {
  EditState* st = StateOf(this);
  if (!st) return -1;
  if (st->line) return line <= 0 ? 0 : -1;
  // A negative line means the line where the selection starts, or the caret's if nothing is
  // selected.
  if (line < 0) line = LineFromChar(-1);
  auto starts = VisualLineStarts(st->text);
  if (line >= static_cast<int>(starts.size())) return -1;
  return ToProgramPos(st->text->toPlainText(), starts[line]);
}

int Edit::LineFromChar(int pos) const {
  EditState* st = StateOf(this);
  if (!st || st->line) return 0;
  QString q = st->text->toPlainText();
  int qpos = pos < 0 ? st->text->textCursor().selectionStart() : ToToolkitPos(q, pos);
  auto starts = VisualLineStarts(st->text);
  // The starts ascend, so the last one not beyond the position is its line; a position past the
  // end gives the last line.
  int line = 0;
  for (size_t i = 0; i < starts.size(); ++i)
    if (starts[i] <= qpos) line = static_cast<int>(i);
  return line;
}

int Edit::LineLength(int pos) const {
  EditState* st = StateOf(this);
  if (!st) return 0;
  if (st->line) return static_cast<int>(st->line->text().size());
  int line = LineFromChar(pos);
  auto starts = VisualLineStarts(st->text);
  QString q = st->text->toPlainText();
  int begin = starts[line];
  int end = line + 1 < static_cast<int>(starts.size()) ? starts[line + 1] : static_cast<int>(q.size());
  while (end > begin && (q[end - 1] == u'\n' || q[end - 1] == QChar::ParagraphSeparator)) --end;
  return end - begin;
}

Point Edit::PosFromChar(int pos) const {
  EditState* st = StateOf(this);
  if (!st) return {};
  if (st->line) {
    // The caret rectangle of the position.
    int keep = st->line->cursorPosition();
    // Measuring moves the real caret, which drops the selection, so both are recorded here and
    // restored afterwards.
    bool hadSelection = st->line->hasSelectedText();
    int selStart = st->line->selectionStart();
    int selLength = static_cast<int>(st->line->selectedText().size());
    auto* self = st->line;
    self->setCursorPosition(pos);
    QRect r = self->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    if (hadSelection) self->setSelection(selStart, selLength);
    else self->setCursorPosition(keep);
    // The caret's rectangle is centred on the caret; the line edit learns
    // its text's height only when it paints.
    return {r.left() + r.width() / 2, LineEditTextTop(self)};
  }
  // A separate cursor on the document is enough here, so the user's caret and selection stay
  // untouched.
  QTextCursor c(st->text->document());
  c.setPosition(ToToolkitPos(st->text->toPlainText(), pos));
  QRect r = st->text->cursorRect(c);
  // cursorRect is relative to the viewport; callers get coordinates of the control, as CharFromPos
  // takes them.
  QPoint p = st->text->viewport()->mapTo(st->text, r.topLeft());
  return {p.x(), p.y()};
}

int Edit::GetLineHeight() const {
  EditState* st = StateOf(this);
  if (!st) return 0;
  if (st->line) return st->line->fontMetrics().height();
  // Taken from the caret's rectangle at the start of the document, so it is the height of the
  // first line.
  return st->text->cursorRect(QTextCursor(st->text->document())).height();
}

void Edit::SetPaintOver(PaintOver painter) {
  EditState* st = StateOf(this);
  if (!st) return;
  // An empty function removes the overlay; the repaint below makes either change visible.
  st->paintOver = std::move(painter);
  Invalidate(false);
}

int Edit::CharFromPos(Point p) const {
  EditState* st = StateOf(this);
  if (!st) return 0;
  if (st->line) return st->line->cursorPositionAt(QPoint(p.x, p.y));
  QPoint vp = st->text->viewport()->mapFrom(st->text, QPoint(p.x, p.y));
  QTextCursor c = st->text->cursorForPosition(vp);
  return ToProgramPos(st->text->toPlainText(), c.position());
}

int Edit::GetFirstVisibleLine() const {
  EditState* st = StateOf(this);
  if (!st || st->line) return 0;
  // The text position at the viewport's top left corner, looked up among the line starts as in
  // LineFromChar.
  QTextCursor c = st->text->cursorForPosition(QPoint(0, 0));
  auto starts = VisualLineStarts(st->text);
  int line = 0;
  for (size_t i = 0; i < starts.size(); ++i)
    if (starts[i] <= c.position()) line = static_cast<int>(i);
  return line;
}

void Edit::LineScroll(int lines) {
  EditState* st = StateOf(this);
  if (!st || st->line) return;
  QScrollBar* bar = st->text->verticalScrollBar();
  // This scroll bar counts in lines, so the value can be added directly. A negative number scrolls
  // up, and Qt clamps at both ends.
  bar->setValue(bar->value() + lines);
}

void Edit::ScrollCaret() {
  EditState* st = StateOf(this);
  if (st && st->text) st->text->ensureCursorVisible();
}

bool Edit::GetModify() const {
  EditState* st = StateOf(this);
  return st && st->modified;
}

void Edit::SetModify(bool modified) {
  if (EditState* st = StateOf(this)) st->modified = modified;
}

LRESULT Edit::DefWindowProc(uint32_t msg, WPARAM w, LPARAM l) {
  EditState* st = StateOf(this);
  detail::WindowImpl* im = Impl();
  if (!st || !im) return Window::DefWindowProc(msg, w, l);
  switch (msg) {
    case WM_SETTEXT: {
      // A null pointer clears the text.
      platform::WString text = l ? platform::WString(reinterpret_cast<const char16_t*>(l)) : platform::WString();
      // Single-line edits tell their parent; multi-line ones do not.
      if (st->line) EditByProgram(*this, st, [&] { st->line->setText(gdi::detail::ToQString(text)); });
      else Programmatic(st, [&] { st->text->setPlainText(ToToolkitText(text)); });
      // A text set as a whole counts as unmodified, so the flag that EditByProgram may have raised
      // is lowered again.
      st->modified = false;
      return 1;
    }
    case WM_GETTEXT: {
      auto* buf = reinterpret_cast<char16_t*>(l);
      if (!buf || w == 0) return 0;
      platform::WString t = ToProgramText(RawText(st));
      // The buffer size w includes the terminating zero: with w = 4, "hello" is copied as "hel"
      // and 3 is returned.
      size_t n = std::min<size_t>(t.size(), w - 1);
      std::copy_n(t.data(), n, buf);
      buf[n] = 0;
      return static_cast<LRESULT>(n);
    }
    // Counts each break as two and leaves out the terminating zero, so a buffer for WM_GETTEXT
    // needs one more.
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(ToProgramText(RawText(st)).size());
    case WM_SETFONT:
      // The base class runs first, because the next line takes the font from im->font.
      Window::DefWindowProc(msg, w, l);
      detail::ApplyFont(im->Widget(), im->font);
      return 0;
    case WM_CUT: Cut(); return 0;
    case WM_COPY: Copy(); return 0;
    case WM_PASTE: Paste(); return 0;
    case WM_CLEAR: Clear(); return 0;
    case WM_UNDO: return Undo() ? 1 : 0;
    case WM_CHAR: {
      detail::DispatchFrame* f = detail::Core::Get().FrameFor(this);
      if (f && f->toolkitDefault) return Window::DefWindowProc(msg, w, l);
      // A character sent by the program types it; a backspace removes the
      // selection, or else the character before the caret.
      if (IsReadOnly()) return 0;
      // Of the control characters only backspace has an effect; others, such as Enter or Tab, are
      // ignored.
      if (w >= 0x20) {
        ReplaceSel(platform::WString(1, static_cast<char16_t>(w)));
      } else if (w == 0x08) {
        auto [start, end] = GetSel();
        // Selects the character before the caret, so the ReplaceSel below removes it. After a CR
        // LF, at position 4, SetSel(3, 4) rounds 3 down to before the break and so takes the whole
        // pair. At position 0 nothing happens.
        if (start == end && start > 0) SetSel(start - 1, end);
        if (start != end || start > 0) ReplaceSel(u"");
      }
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      LRESULT r = Window::DefWindowProc(msg, w, l);
      // Handling the focus change may have destroyed the control, so nothing more is touched then.
      if (!IsAlive()) return r;
      detail::NotifyParentCommand(im, msg == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
      auto* dlg = dynamic_cast<Dialog*>(GetTopLevel());
      if (dlg && dlg->HasSipPref()) {
        // On WM_KILLFOCUS w is the window that gets the focus. If that is another edit the panel
        // stays up, so moving between fields does not hide and show it again.
        if (msg == WM_SETFOCUS) InputPanel::Show();
        else if (!dynamic_cast<Edit*>(FromHandle(static_cast<Handle>(w)))) InputPanel::Hide();
      }
      return r;
    }
    default:
      return Window::DefWindowProc(msg, w, l);
  }
}

}  // namespace ui
