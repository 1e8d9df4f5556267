#include "platform/qt/visual.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSurfaceFormat>
#include <QWidget>
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/forms.h"
#include "platform/qt/start.h"
#include "platform/qt/x11.h"

namespace {

int ColourBits(const VisualKind& v) { return std::popcount(v.red_mask | v.green_mask | v.blue_mask); }

bool Opaque(const VisualKind& v) { return ColourBits(v) == v.depth; }

const char* ClassName(std::uint8_t visual_class) {
  switch (visual_class) {
    case XCB_VISUAL_CLASS_STATIC_GRAY: return "StaticGray";
    case XCB_VISUAL_CLASS_GRAY_SCALE: return "GrayScale";
    case XCB_VISUAL_CLASS_STATIC_COLOR: return "StaticColor";
    case XCB_VISUAL_CLASS_PSEUDO_COLOR: return "PseudoColor";
    case XCB_VISUAL_CLASS_TRUE_COLOR: return "TrueColor";
    case XCB_VISUAL_CLASS_DIRECT_COLOR: return "DirectColor";
    default: return "unknown";
  }
}

xcb_screen_t* ToolkitScreen(xcb_connection_t* c) {
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int n = ScreenNumber(); n > 0 && it.rem > 1; --n) xcb_screen_next(&it);
  return it.data;
}

std::vector<VisualKind> VisualsOf(xcb_connection_t* c, xcb_screen_t* screen) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  auto bits_per_pixel = [&](std::uint8_t depth) -> std::uint8_t {
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f))
      if (f.data->depth == depth) return f.data->bits_per_pixel;
    return 0;
  };
  std::vector<VisualKind> visuals;
  for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem > 0; xcb_depth_next(&d))
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v))
      visuals.push_back({v.data->visual_id, v.data->_class, d.data->depth, bits_per_pixel(d.data->depth),
                         v.data->red_mask, v.data->green_mask, v.data->blue_mask});
  return visuals;
}

// Set once the toolkit has connected: the windows are drawn in another visual
// than the default one, so the default colour map, installed from the start,
// is not theirs.
bool colormap_matters = false;

void InstallColormapOf(QWidget* window) {
  xcb_connection_t* c = XConnection();
  if (c == nullptr || WindowManagerRuns(c)) return;
  const auto id = static_cast<xcb_window_t>(window->winId());
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
  const xcb_colormap_t colormap = attributes != nullptr ? attributes->colormap : xcb_colormap_t{XCB_NONE};
  std::free(attributes);
  if (colormap == XCB_NONE) return;
  xcb_list_installed_colormaps_reply_t* installed =
      xcb_list_installed_colormaps_reply(c, xcb_list_installed_colormaps(c, ToolkitScreen(c)->root), nullptr);
  const xcb_colormap_t* maps = installed != nullptr ? xcb_list_installed_colormaps_cmaps(installed) : nullptr;
  const int count = installed != nullptr ? xcb_list_installed_colormaps_cmaps_length(installed) : 0;
  const bool in = std::find(maps, maps + count, colormap) != maps + count;
  std::free(installed);
  if (in) return;
  xcb_install_colormap(c, colormap);
  xcb_flush(c);
}

class ColormapInstaller final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Show && watched->isWidgetType()) InstallColormapOf(static_cast<QWidget*>(watched));
    return false;
  }
};

}  // namespace

bool DrawnRight(const VisualKind& v) {
  if (v.visual_class != XCB_VISUAL_CLASS_TRUE_COLOR) return false;
  struct Layout {
    std::uint8_t bits_per_pixel, depth;
    std::uint32_t red_mask, blue_mask;
  };
  // The toolkit swaps red and blue itself where they lie the other way round.
  static constexpr Layout kPainted[] = {
      {32, 24, 0xff0000, 0xff},    {32, 32, 0xff0000, 0xff}, {32, 32, 0x3ff00000, 0x3ff},
      {32, 30, 0x3ff00000, 0x3ff}, {16, 16, 0xf800, 0x1f},   {16, 15, 0x7c00, 0x1f},
  };
  return std::any_of(std::begin(kPainted), std::end(kPainted), [&](const Layout& l) {
    return l.bits_per_pixel == v.bits_per_pixel && l.depth == v.depth &&
           ((l.red_mask == v.red_mask && l.blue_mask == v.blue_mask) ||
            (l.red_mask == v.blue_mask && l.blue_mask == v.red_mask));
  });
}

std::optional<VisualKind> VisualToUse(const std::vector<VisualKind>& visuals, xcb_visualid_t default_visual) {
  const VisualKind* best = nullptr;
  for (const VisualKind& v : visuals) {
    if (!DrawnRight(v)) continue;
    if (v.id == default_visual) return v;
    if (Opaque(v) && (best == nullptr || ColourBits(v) > ColourBits(*best))) best = &v;
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

void UseAVisualDrawnRight() {
  xcb_connection_t* c = XConnection();
  if (c == nullptr) return;
  xcb_screen_t* screen = ToolkitScreen(c);
  const std::vector<VisualKind> visuals = VisualsOf(c, screen);
  const auto is_default = [&](const VisualKind& v) { return v.id == screen->root_visual; };
  const auto default_visual = std::find_if(visuals.begin(), visuals.end(), is_default);
  const std::optional<VisualKind> use = VisualToUse(visuals, screen->root_visual);
  if (!use) {
    // The toolkit would map windows it cannot paint, and fill the terminal
    // with its complaints at every repaint.
    std::fprintf(stderr,
                 "%s: the X display's screen is %d-bit %s, with no TrueColor visual of depth 15, 16, 24 or 30 "
                 "to draw in. It needs an X screen of one of those depths.\n",
                 ForTerminal(Application->Title).c_str(),
                 default_visual != visuals.end() ? default_visual->depth : screen->root_depth,
                 default_visual != visuals.end() ? ClassName(default_visual->visual_class) : "unknown");
    std::fflush(stderr);
    std::_Exit(1);
  }
  if (use->id == screen->root_visual) return;
  colormap_matters = true;
  // The toolkit gives a window the first visual listed with the channel sizes
  // its format asks for, and fills in the sizes it leaves open from the
  // default visual: asked for the chosen visual's sizes, it takes that one.
  // A window it makes see-through asks for an alpha channel all the same.
  QSurfaceFormat format = QSurfaceFormat::defaultFormat();
  format.setRedBufferSize(std::popcount(use->red_mask));
  format.setGreenBufferSize(std::popcount(use->green_mask));
  format.setBlueBufferSize(std::popcount(use->blue_mask));
  format.setAlphaBufferSize(use->depth - ColourBits(*use));
  QSurfaceFormat::setDefaultFormat(format);
}

void InstallColormapWhenShown(QWidget* window) {
  if (!colormap_matters) return;
  static auto* installer = new ColormapInstaller(qApp);
  window->installEventFilter(installer);
}
