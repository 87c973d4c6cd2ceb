#include "platform/ui/MessageBox.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <vector>

#include "platform/gdi/QtBridge.h"

#include "platform/core/Debug.h"
#include "platform/core/SystemSound.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Static.h"
#include "platform/ui/detail/Core.h"
#include "platform/ui/detail/DriverHooks.h"

namespace ui {
namespace {

constexpr uint32_t kTextId = 0xFFFF;
constexpr uint32_t kIconItemId = 0xFFFE;
// The text that is taller than the screen leaves for it, scrolled in place.
constexpr uint32_t kScrolledTextId = 0xFFFD;
constexpr int kIconSize = 32;
constexpr int kMargin = 8;

// The box's icon drawn on the dialog colour; empty for a box without one.
gdi::Bitmap IconOf(uint32_t type) {
  QStyle::StandardPixmap which;
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: which = QStyle::SP_MessageBoxCritical; break;
    case MB_ICONQUESTION: which = QStyle::SP_MessageBoxQuestion; break;
    case MB_ICONEXCLAMATION: which = QStyle::SP_MessageBoxWarning; break;
    case MB_ICONASTERISK: which = QStyle::SP_MessageBoxInformation; break;
    default: return {};
  }
  QImage image(kIconSize, kIconSize, QImage::Format_RGB32);
  gdi::Color back = gdi::GetSysColor(gdi::COLOR_STATIC);
  image.fill(QColor(gdi::RedOf(back), gdi::GreenOf(back), gdi::BlueOf(back)));
  QPainter painter(&image);
  QApplication::style()->standardIcon(which).paint(&painter, 0, 0, kIconSize, kIconSize);
  painter.end();
  return gdi::detail::FromQImage(image);
}

struct ButtonSpec {
  uint32_t id;
  uint32_t textId;
};

std::vector<ButtonSpec> ButtonsOf(uint32_t type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, IDS_UI_OK}, {IDCANCEL, IDS_UI_CANCEL}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, IDS_UI_ABORT}, {IDRETRY, IDS_UI_RETRY}, {IDIGNORE, IDS_UI_IGNORE}};
    case MB_YESNOCANCEL: return {{IDYES, IDS_UI_YES}, {IDNO, IDS_UI_NO}, {IDCANCEL, IDS_UI_CANCEL}};
    case MB_YESNO: return {{IDYES, IDS_UI_YES}, {IDNO, IDS_UI_NO}};
    case MB_RETRYCANCEL: return {{IDRETRY, IDS_UI_RETRY}, {IDCANCEL, IDS_UI_CANCEL}};
    default: return {{IDOK, IDS_UI_OK}};
  }
}

platform::SystemSound SoundOf(uint32_t type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return platform::SystemSound::Hand;
    case MB_ICONQUESTION: return platform::SystemSound::Question;
    case MB_ICONEXCLAMATION: return platform::SystemSound::Exclamation;
    case MB_ICONASTERISK: return platform::SystemSound::Asterisk;
    default: return platform::SystemSound::Default;
  }
}

// The text in lines no wider than width: broken at blanks, and a word too
// long for a line (a device path, an address) after its last separator that
// fits, else where the line is full, so nothing is cut off.
platform::WString WrapToWidth(const gdi::DC& dc, platform::WStringView text, int width) {
  auto fits = [&](platform::WStringView piece) { return dc.GetTextExtent(piece).cx <= width; };
  platform::WString out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    platform::WStringView paragraph = text.substr(start, end == platform::WStringView::npos ? text.npos : end - start);
    if (!paragraph.empty() && paragraph.back() == u'\r') paragraph.remove_suffix(1);
    platform::WString line;
    size_t i = 0;
    auto flush = [&] {
      while (!line.empty() && line.back() == u' ') line.pop_back();
      out += line;
      out += u'\n';
      line.clear();
    };
    while (i < paragraph.size()) {
      size_t wordEnd = paragraph.find(u' ', i);
      if (wordEnd == platform::WStringView::npos) wordEnd = paragraph.size();
      platform::WStringView word = paragraph.substr(i, wordEnd - i + (wordEnd < paragraph.size() ? 1 : 0));
      if (fits(line + platform::WString(word))) {
        line += word;
        i += word.size();
        continue;
      }
      if (!line.empty() && fits(word)) {
        flush();
        continue;
      }
      // The word alone is too wide: as much of it as fits on this line.
      size_t n = 0;
      while (n < word.size() && fits(line + platform::WString(word.substr(0, n + 1)))) ++n;
      size_t cut = n;
      for (size_t k = n; k > n / 2; --k)
        if (platform::WStringView(u"/\\-_.:,;").find(word[k - 1]) != platform::WStringView::npos) {
          cut = k;
          break;
        }
      if (cut == 0 && line.empty()) cut = 1;  // not even one character fits
      line += word.substr(0, cut);
      i += cut;
      flush();
      while (i < paragraph.size() && paragraph[i] == u' ') ++i;
    }
    flush();
    if (end == platform::WStringView::npos) break;
    start = end + 1;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

// A drag on a scrolled text moves it as a finger would, on a screen whose
// stylus has no wheel.
class DragScroller : public QObject {
 public:
  DragScroller(QAbstractScrollArea* area) : QObject(area), area_(area) { area->viewport()->installEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    // Only the stylus's own events: others also come while the area goes.
    switch (e->type()) {
      case QEvent::MouseButtonPress:
        startY_ = static_cast<QMouseEvent*>(e)->position().y();
        startValue_ = area_->verticalScrollBar()->value();
        dragging_ = true;
        return true;
      case QEvent::MouseMove:
        if (!dragging_) return false;
        {
          // The bar counts lines; a line is the font's height.
          double lineHeight = std::max(1, area_->fontMetrics().height());
          double moved = static_cast<QMouseEvent*>(e)->position().y() - startY_;
          area_->verticalScrollBar()->setValue(startValue_ - static_cast<int>(moved / lineHeight));
        }
        return true;
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        dragging_ = false;
        return true;
      default:
        return false;
    }
  }

 private:
  QAbstractScrollArea* area_;
  double startY_ = 0;
  int startValue_ = 0;
  bool dragging_ = false;
};

// The box itself: its text over a row of buttons, placed when it opens. A
// text taller than the room above the buttons scrolls inside that room, so
// the buttons stay on the screen whatever the caller says.
class MessageBoxDialog : public Dialog {
 public:
  MessageBoxDialog(Window* owner, platform::WString text, platform::WString caption, uint32_t type)
      : Dialog(tmpl_, owner), text_(std::move(text)), caption_(std::move(caption)), type_(type) {
    items_.push_back(DlgLabel(kTextId, u"", 4, 4, 100, 10, SS_NOPREFIX));
    items_.push_back(Hidden(DlgEdit(kScrolledTextId, 4, 4, 100, 10, ES_MULTILINE | ES_READONLY | WS_VSCROLL)));
    if (type & MB_ICONMASK) items_.push_back(DlgIcon(kIconItemId, 0, 4, 4));
    // The labels first: the template keeps pointers to their texts.
    std::vector<ButtonSpec> buttons = ButtonsOf(type);
    for (const ButtonSpec& b : buttons) labels_.push_back(Resources::String(b.textId));
    for (size_t i = 0; i < buttons.size(); ++i) {
      items_.push_back(DlgButton(buttons[i].id, labels_[i].c_str(), 0, 0, 40, 14));
      MapCommand(buttons[i].id, [this, id = buttons[i].id] { EndDialog(id); });
    }
    tmpl_.id = kMessageBoxDialogId;
    tmpl_.caption = caption_.c_str();
    tmpl_.items = items_;
  }

  const platform::WString& Text() const { return text_; }

 protected:
  bool OnInitDialog() override {
    Rect area = GetClientRect();
    Window* label = GetDlgItem(kTextId);
    gdi::DC dc;
    dc.SelectFont(GetFont());
    // The icon at the top left, the text beside it.
    int textLeft = kMargin, iconBottom = 0;
    if (auto* icon = GetDlgItemAs<Static>(kIconItemId)) {
      icon->SetBitmap(IconOf(type_));
      icon->MoveWindow(kMargin, 10, kIconSize, kIconSize);
      textLeft += kIconSize + kMargin;
      iconBottom = 10 + kIconSize;
    }
    Rect text{textLeft, 10, area.Width() - kMargin, 10};
    platform::WString lines = WrapToWidth(dc, text_, text.Width());
    dc.DrawText(lines, text, gdi::DT_CALCRECT | gdi::DT_NOPREFIX);
    text.right = area.Width() - kMargin;
    // One line to spare: the label breaks its lines by its own rules.
    int line = dc.GetTextMetrics().height;
    int buttonHeight = line + 10;
    // The room the text has: down to a line's gap above the buttons, which
    // keep a margin to the screen's foot.
    int room = area.Height() - kMargin - buttonHeight - line - 10 - text.top;
    label->SetWindowText(lines);
    if (text.Height() > room) {
      // The edit wraps the text itself beside its scroll bar, a long word
      // (a device path) anywhere when it must.
      label->ShowWindow(SW_HIDE);
      if (Window* scrolled = GetDlgItem(kScrolledTextId)) {
        scrolled->MoveWindow(text.left, text.top, text.Width(), room);
        platform::WString crlf;
        for (size_t i = 0; i < text_.size(); ++i) {
          if (text_[i] == u'\r') continue;
          if (text_[i] == u'\n') crlf += u'\r';
          crlf += text_[i];
        }
        scrolled->SetWindowText(crlf);
        if (auto* edit = qobject_cast<QPlainTextEdit*>(scrolled->Impl()->Widget())) {
          edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
          new DragScroller(edit);
        }
        scrolled->ShowWindow(SW_SHOW);
      }
      text.bottom = text.top + room;
    } else {
      label->MoveWindow(text.left, text.top, text.Width(), text.Height() + line);
      text.bottom = std::max(text.bottom, iconBottom - line);
    }
    std::vector<ButtonSpec> buttons = ButtonsOf(type_);
    int width = 64, height = buttonHeight, gap = 8;
    int total = static_cast<int>(buttons.size()) * width + (static_cast<int>(buttons.size()) - 1) * gap;
    int x = (area.Width() - total) / 2, y = text.bottom + line + 10;
    size_t def = ((type_ & MB_DEFMASK) >> 8);
    for (size_t i = 0; i < buttons.size(); ++i) {
      if (Window* b = GetDlgItem(buttons[i].id)) b->MoveWindow(x, y, width, height);
      x += width + gap;
    }
    if (def >= buttons.size()) def = 0;
    SetDefID(buttons[def].id);
    if (Window* b = GetDlgItem(buttons[def].id)) b->SetFocus();
    SetDoneButton(false);
    return false;
  }
  void OnCancel() override {
    // Esc and closing the box answer as its cancel button would.
    for (const ButtonSpec& b : ButtonsOf(type_))
      if (b.id == IDCANCEL) {
        EndDialog(IDCANCEL);
        return;
      }
    if ((type_ & MB_TYPEMASK) == MB_OK) EndDialog(IDOK);
  }

 private:
  DialogTemplate tmpl_;
  std::vector<DialogItem> items_;
  std::vector<platform::WString> labels_;
  platform::WString text_, caption_;
  uint32_t type_;
};

}  // namespace

int MessageBox(Window* owner, platform::WStringView text, platform::WStringView caption, uint32_t type,
               uint32_t textId) {
  detail::Core& core = detail::Core::Get();
  if (!core.CheckThread("MessageBox")) return IDCANCEL;
  platform::WString title(caption);
  if (title.empty()) title = Resources::String(IDS_UI_ERROR);
  if (platform::DebugLevel() > 0) {
    // One line per box, so that a script driving the program sees what it says.
    std::string line = platform::Utf16ToUtf8(text);
    std::replace_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    platform::DebugOutput("message box " + std::to_string(textId) + ": " + line + "\n");
  }
  if (core.driver) {
    int answer = core.driver->AnswerMessageBox(text, title, type, textId);
    if (answer >= 0) return answer;
  } else {
    platform::PlaySystemSound(SoundOf(type));
  }
  MessageBoxDialog box(owner, platform::WString(text), title, type);
  intptr_t r = box.DoModal();
  return r < 0 ? IDCANCEL : static_cast<int>(r);
}

int AppMessageBox(platform::WStringView text, uint32_t type, uint32_t textId) {
  Application* app = Application::Current();
  Window* main = app ? app->GetMainWindow() : nullptr;
  if (main && !main->IsAlive()) main = nullptr;
  platform::WString caption = main ? main->GetWindowText() : platform::WString();
  return MessageBox(main, text, caption, type, textId);
}

void MessageBeep(uint32_t type) {
  if (detail::Core* core = detail::Core::Existing(); core && core->driver) core->driver->RecordBeep(type);
  platform::PlaySystemSound(type == 0xFFFFFFFF ? platform::SystemSound::Default : SoundOf(type));
}

WaitCursor::WaitCursor() {
  detail::Core& core = detail::Core::Get();
  if (core.waitCursorDepth++ == 0 && core.IsUiThread()) QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor() {
  detail::Core& core = detail::Core::Get();
  if (--core.waitCursorDepth == 0 && core.IsUiThread()) QApplication::restoreOverrideCursor();
}

bool IsWaitCursorShown() {
  detail::Core* core = detail::Core::Existing();
  return core && core->waitCursorDepth > 0;
}

}  // namespace ui
