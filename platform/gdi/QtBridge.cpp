/*
 * Carries fonts, text and pictures between the drawing layer's own types and Qt. Font requests go
 * through ToQFont, which makes sure the application object exists and then serves a cached QFont;
 * measuring and glyph rendering both build on that font, so their sizes agree. Pictures are
 * converted pixel by pixel through QImage, which the Bitmap members at the end use to decode image
 * data and to write PNG files.
 */
#include "platform/gdi/QtBridge.h"

#include <QApplication>
#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/core/FileIO.h"
#include "platform/core/LeakCheck.h"
#include "platform/gdi/TextEngine.h"

// Leak checking: fontconfig keeps its caches for the life of the process, and
// on an X display the toolkit's D-Bus connection keeps libdbus's. A leak
// matched here costs a symbolizer run at every exit, so what fontconfig
// loses reading its configuration is left out where it is read.
extern "C" __attribute__((visibility("default"), weak)) const char* __lsan_default_suppressions() {
  // The leak checker calls this hook by name and reads one pattern per line; being weak, it gives
  // way to a strong definition elsewhere in the program.
  return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

namespace gdi::detail {
namespace {

// The handheld's faces and the installed families that stand in for them
// when they are missing.
void InsertSubstitutions() {
  QFont::insertSubstitution("Tahoma", "DejaVu Sans Condensed");
  QFont::insertSubstitution("MS Sans Serif", "DejaVu Sans Condensed");
  QFont::insertSubstitution("System", "DejaVu Sans Condensed");
  QFont::insertSubstitution("Arial", "DejaVu Sans");
  QFont::insertSubstitution("Courier New", "DejaVu Sans Mono");
  QFont::insertSubstitution("Courier", "DejaVu Sans Mono");
}

using FontKey = std::tuple<platform::WString, int, int, bool, bool>;

// Fonts already built, guarded by m. The key lists the five fields of Font; a field added there
// must join the key, or fonts differing only in it would share an entry.
struct FontCache {
  std::mutex m;
  std::map<FontKey, QFont> fonts;
};

FontCache& Fonts() {
  static FontCache cache;
  return cache;
}

QFont MakeFont(const Font& f) {
  QFont q(ToQString(f.face.empty() ? platform::WStringView(u"Tahoma") : platform::WStringView(f.face)));
  // Glyphs are wanted as plain on/off pixels, which RenderGlyphs turns into a 1-bit mask.
  q.setStyleStrategy(QFont::NoAntialias);
  q.setHintingPreference(QFont::PreferFullHinting);
  // A weight of 0 or less means normal (400); others are held to 100..900, so 1000 becomes 900.
  q.setWeight(static_cast<QFont::Weight>(std::clamp(f.weight <= 0 ? 400 : f.weight, 100, 900)));
  q.setItalic(f.italic);
  q.setUnderline(f.underline);
  int h = f.height == 0 ? -12 : f.height;
  if (h < 0) {
    q.setPixelSize(-h);
  } else {
    // A cell height: the largest character size whose cell still fits.
    int p = h;
    // Starts at the full cell height and shrinks: for h = 16, if size 16 measures 19 high, 15, 14
    // and so on are tried until the height is at most 16 or the size reaches 1.
    q.setPixelSize(p);
    while (p > 1 && QFontMetrics(q).height() > h) q.setPixelSize(--p);
  }
  return q;
}

}  // namespace

void EnsureGuiApplication() {
  // Returns at once when an application object exists, so callers can ask for it before each use.
  if (QCoreApplication::instance()) return;
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // QApplication keeps referring to argc and argv after its constructor, so they must live as long
  // as it does; hence the statics.
  static int argc = 1;
  static char name[] = "kalumo";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  InsertSubstitutions();
  // The font database reads fontconfig's configuration once, at its first
  // use, and fontconfig loses blocks of its own while it parses it.
  platform::ForeignAllocations fontconfig;
  (void)QFontDatabase::families();
}

QString ToQString(platform::WStringView text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

platform::WString FromQString(const QString& text) { return platform::WString(reinterpret_cast<const char16_t*>(text.utf16()), text.size()); }

QFont ToQFont(const Font& f) {
  // Comes before the lock, since the application object must exist before any QFont is made or
  // measured.
  EnsureGuiApplication();
  FontCache& cache = Fonts();
  std::lock_guard<std::mutex> lock(cache.m);
  FontKey key{f.face, f.height, f.weight, f.italic, f.underline};
  auto it = cache.fonts.find(key);
  if (it != cache.fonts.end()) return it->second;
  // Runs with the mutex held. The mutex is not recursive, so MakeFont must not call ToQFont.
  QFont q = MakeFont(f);
  cache.fonts.emplace(key, q);
  return q;
}

QImage ToQImage(const Bitmap& b) {
  QImage img(b.Width(), b.Height(), QImage::Format_RGB32);
  for (int y = 0; y < b.Height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < b.Width(); ++x) {
      Color c = b.ColorOfValue(b.GetValue(x, y));
      // Color has red in the low byte and QRgb has blue there, so the channels are repacked:
      // 0x000000FF (red) becomes 0xFFFF0000.
      line[x] = qRgb(RedOf(c), GreenOf(c), BlueOf(c));
    }
  }
  return img;
}

Bitmap FromQImage(const QImage& source) {
  Bitmap out;
  if (source.isNull()) return out;
  // RGB32 rows are read as they are (their alpha is always opaque).
  const QImage::Format format = source.format() == QImage::Format_RGB32 ? QImage::Format_RGB32 : QImage::Format_ARGB32;
  QImage img = source.convertToFormat(format);
  if (!out.Create(img.width(), img.height(), 24)) return out;
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    uint8_t* row = out.Row(y);
    for (int x = 0; x < img.width(); ++x) {
      QRgb p = line[x];
      int a = qAlpha(p);
      uint8_t* px = row + 3 * x;
      // Opaque pixels are copied directly; the blend below would give the same values, only
      // slower.
      if (a == 255) {
        px[0] = static_cast<uint8_t>(qBlue(p));
        px[1] = static_cast<uint8_t>(qGreen(p));
        px[2] = static_cast<uint8_t>(qRed(p));
        continue;
      }
      // Transparent parts of a picture lie on white.
      auto blend = [a](int c) { return static_cast<uint8_t>((c * a + 255 * (255 - a) + 127) / 255); };
      // Adding 127 before the division rounds to nearest: black at alpha 128 gives (0 + 255 * 127
      // + 127) / 255 = 127, and alpha 0 gives 255, pure white.
      px[0] = blend(qBlue(p));
      px[1] = blend(qGreen(p));
      px[2] = blend(qRed(p));
    }
  }
  return out;
}

TextMetrics MetricsOf(const Font& font) {
  QFontMetrics m(ToQFont(font));
  TextMetrics tm;
  tm.ascent = m.ascent();
  tm.descent = m.descent();
  tm.height = m.height();
  int em = ToQFont(font).pixelSize();
  // The part of the cell beyond the character size: a 15-pixel cell at pixel size 12 has 3.
  // MakeFont sets sizes in pixels, so pixelSize() is valid here.
  tm.internalLeading = std::max(0, tm.height - em);
  tm.externalLeading = std::max(0, m.leading());
  tm.aveCharWidth = m.averageCharWidth();
  tm.maxCharWidth = m.maxWidth();
  return tm;
}

int AdvanceOf(const Font& font, platform::WStringView text) {
  if (text.empty()) return 0;
  return QFontMetrics(ToQFont(font)).horizontalAdvance(ToQString(text));
}

std::vector<int> ExtentsOf(const Font& font, platform::WStringView text) {
  QFontMetrics m(ToQFont(font));
  QString s = ToQString(text);
  std::vector<int> out;
  out.reserve(text.size());
  // Measures each prefix afresh instead of adding up single characters, so kerning and shaping
  // between neighbours count. The work grows faster than the text's length.
  for (qsizetype i = 1; i <= s.size(); ++i) out.push_back(m.horizontalAdvance(s.left(i)));
  return out;
}

GlyphMask RenderGlyphs(const Font& font, platform::WStringView text) {
  GlyphMask mask;
  if (text.empty()) return mask;
  QFont q = ToQFont(font);
  QFontMetrics m(q);
  QString s = ToQString(text);
  // Room on both sides for ink that leaves the text cell, such as slanted glyphs: a height of 15
  // gives 7 pixels each side.
  int margin = std::max(2, m.height() / 2);
  mask.originX = margin;
  mask.originY = 2;
  mask.width = m.horizontalAdvance(s) + 2 * margin;
  mask.height = m.height() + 4;
  QImage img(mask.width, mask.height, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the image's pixels are read.
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(q);
    p.setPen(Qt::white);
    // drawText takes the baseline, so the ascent is added to the cell's top.
    p.drawText(mask.originX, mask.originY + m.ascent(), s);
  }
  mask.on.resize(static_cast<size_t>(mask.width) * mask.height);
  for (int y = 0; y < mask.height; ++y) {
    auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    // Only alpha decides, so the white pen colour has no effect on the mask.
    for (int x = 0; x < mask.width; ++x) mask.on[static_cast<size_t>(y) * mask.width + x] = qAlpha(line[x]) >= 128;
  }
  return mask;
}

}  // namespace gdi::detail

namespace gdi {

std::optional<Bitmap> Bitmap::FromImageData(std::span<const uint8_t> data) {
  detail::EnsureGuiApplication();
  // Named PNG data is read by the toolkit's own reader; probing for the
  // format would load every image plugin first.
  static constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const bool png = data.size() >= sizeof kPngSignature && std::equal(std::begin(kPngSignature), std::end(kPngSignature), data.begin());
  // fromRawData does not copy; data must stay valid until the reader has decoded it, which happens
  // before this function returns.
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer, png ? QByteArray("png") : QByteArray());
  reader.setAutoDetectImageFormat(!png);
  QImage img = reader.read();
  if (img.isNull()) return std::nullopt;
  Bitmap b = detail::FromQImage(img);
  if (b.IsEmpty()) return std::nullopt;
  return b;
}

bool Bitmap::SavePng(const std::string& hostPath) const {
  if (IsEmpty()) return false;
  detail::EnsureGuiApplication();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // The PNG is encoded in memory first, so a failed encoding returns before the file at hostPath
  // is touched.
  if (!detail::ToQImage(*this).save(&buffer, "PNG")) return false;
  return platform::WriteFileAtomically(hostPath, png.constData(), static_cast<size_t>(png.size()));
}

}  // namespace gdi
