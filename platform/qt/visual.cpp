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

// A depth bit that no colour mask covers counts as alpha: 24 colour bits are opaque at depth 24,
// but not at depth 32.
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

std::vector<VisualKind> VisualsOf(xcb_connection_t* c, xcb_screen_t* screen) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  // The server states the pixel size for each depth, not for each visual. A depth with no format
  // listed gives 0, which matches no layout in DrawnRight.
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

// Set where the default visual is DirectColor in a layout the toolkit paints:
// the windows are drawn in it, each seen through a colour map of our own
// whose ramps show every pixel as a TrueColor visual of those masks would.
std::optional<VisualKind> ramped;
xcb_colormap_t ramp_colormap = XCB_NONE;

xcb_colormap_t RampColormap(xcb_connection_t* c) {
  if (ramp_colormap != XCB_NONE) return ramp_colormap;
  ramp_colormap = xcb_generate_id(c);
  xcb_create_colormap(c, XCB_COLORMAP_ALLOC_ALL, ramp_colormap, ToolkitScreen(c)->root, ramped->id);
  const std::vector<xcb_coloritem_t> ramp = ColourRamp(*ramped);
  xcb_store_colors(c, ramp_colormap, static_cast<std::uint32_t>(ramp.size()), ramp.data());
  return ramp_colormap;
}

void InstallColormapOf(QWidget* window) {
  xcb_connection_t* c = XConnection();
  if (c == nullptr) return;
  const auto id = static_cast<xcb_window_t>(window->winId());
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
  xcb_colormap_t colormap = attributes != nullptr ? attributes->colormap : xcb_colormap_t{XCB_NONE};
  if (attributes != nullptr && ramped && attributes->visual == ramped->id) {
    colormap = RampColormap(c);
    xcb_change_window_attributes(c, id, XCB_CW_COLORMAP, &colormap);
  }
  std::free(attributes);
  xcb_flush(c);
  if (colormap == XCB_NONE || WindowManagerRuns(c)) return;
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

std::vector<xcb_coloritem_t> ColourRamp(const VisualKind& v) {
  const auto top = [](std::uint32_t mask) { return mask == 0 ? 0 : mask >> std::countr_zero(mask); };
  const std::uint32_t most = std::max({top(v.red_mask), top(v.green_mask), top(v.blue_mask)});
  std::vector<xcb_coloritem_t> ramp;
  for (std::uint32_t i = 0; i <= most; ++i) {
    xcb_coloritem_t item{};
    const auto channel = [&](std::uint32_t mask, std::uint16_t& value, std::uint8_t flag) {
      if (mask == 0 || i > top(mask)) return;
      item.pixel |= i << std::countr_zero(mask);
      value = static_cast<std::uint16_t>(i * 65535 / top(mask));
      item.flags |= flag;
    };
    channel(v.red_mask, item.red, XCB_COLOR_FLAG_RED);
    channel(v.green_mask, item.green, XCB_COLOR_FLAG_GREEN);
    channel(v.blue_mask, item.blue, XCB_COLOR_FLAG_BLUE);
    ramp.push_back(item);
  }
  return ramp;
}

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
  // Red and blue may be exchanged: a depth 24 visual in 32-bit pixels with red 0xff and blue
  // 0xff0000 matches the first entry through the second comparison.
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
    // The default visual wins wherever it stands in the list, even with an alpha channel: opacity
    // is asked only of the others.
    if (v.id == default_visual) return v;
    // The strict comparison keeps the first listed of equals, while 30 colour bits replace 24.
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
                 Escaped(Application->Title).c_str(),
                 default_visual != visuals.end() ? default_visual->depth : screen->root_depth,
                 default_visual != visuals.end() ? ClassName(default_visual->visual_class) : "unknown");
    std::fflush(stderr);
    std::_Exit(1);
  }
  if (use->id == screen->root_visual) return;
  colormap_matters = true;
  // A DirectColor default in a layout the toolkit paints may be the one the
  // toolkit draws in: such a window is then shown through colour ramps of
  // our own, so its pixels read as they would in a TrueColor visual.
  if (default_visual != visuals.end() && default_visual->visual_class == XCB_VISUAL_CLASS_DIRECT_COLOR) {
    VisualKind as_true_color = *default_visual;
    as_true_color.visual_class = XCB_VISUAL_CLASS_TRUE_COLOR;
    if (DrawnRight(as_true_color)) ramped = *default_visual;
  }
  // The windows ask for the chosen visual's colour depth, of which the
  // default visual may have another. A window the toolkit makes see-through
  // asks for an alpha channel all the same.
  QSurfaceFormat format = QSurfaceFormat::defaultFormat();
  format.setRedBufferSize(std::popcount(use->red_mask));
  format.setGreenBufferSize(std::popcount(use->green_mask));
  format.setBlueBufferSize(std::popcount(use->blue_mask));
  format.setAlphaBufferSize(use->depth - ColourBits(*use));
  QSurfaceFormat::setDefaultFormat(format);
}

void InstallColormapWhenShown(QWidget* window) {
  if (!colormap_matters) return;
  // Made at the first call that needs it and shared by the windows after that; qApp owns it, so
  // the application must exist by then.
  static auto* installer = new ColormapInstaller(qApp);
  window->installEventFilter(installer);
}
