#include "tui/canvas/canvas.h"

#include <algorithm>
#include <cmath>

#include "mtproto/utf8.h"
#include "tui/text/text.h"

namespace tui::canvas {
namespace {

void blank(Cell& cell) {
  // clear() and push_back() keep the symbol's storage (and, unlike assign(),
  // do not trip GCC 12's -Wrestrict false positive).
  cell.symbol.clear();
  cell.symbol.push_back(' ');
  cell.width = 1;
  cell.flags = 0;
}

// The symbol, repaired, cut to at most kMaxSymbolBytes on a character
// boundary; written into the cell's own storage.
void assign_symbol(std::string& out, std::string_view symbol) {
  out.clear();
  for (size_t pos = 0; pos < symbol.size();) {
    const mtproto::utf8::Decoded decoded = mtproto::utf8::decode(symbol, pos);
    if (out.size() + mtproto::utf8::encoded_length(decoded.code_point) > kMaxSymbolBytes) break;
    mtproto::utf8::append_decoded(out, symbol, pos, decoded);
    pos += decoded.length;
  }
}

// Clamped to [0, 1]; NaN counts as 0.
float unit_interval(float t) { return t > 0 ? std::min(t, 1.0f) : 0.0f; }

uint8_t channel(float value) { return static_cast<uint8_t>(std::min(255.0f, std::round(value))); }

// The rows and columns of a rectangle that lie inside the buffer.
struct Clip {
  size_t x0, x1, y0, y1;
};

Clip clip(Rect rect, uint16_t width, uint16_t height) {
  const auto bound = [](uint32_t v, uint16_t limit) { return std::min<size_t>(v, limit); };
  return Clip{bound(rect.x, width), bound(uint32_t{rect.x} + rect.width, width),
              bound(rect.y, height), bound(uint32_t{rect.y} + rect.height, height)};
}

}  // namespace

Buffer::Buffer(uint16_t width, uint16_t height, Rgb fg, Rgb bg) { reset(width, height, fg, bg); }

void Buffer::update_key(size_t i) { keys_[i] = cell_key(cells_[i]); }

void Buffer::reset(uint16_t width, uint16_t height, Rgb fg, Rgb bg) {
  const size_t n = static_cast<size_t>(width) * height;
  if (cells_.size() > n) cells_.resize(n);
  for (Cell& cell : cells_) {
    blank(cell);
    cell.fg = fg;
    cell.bg = bg;
  }
  const Cell blank_cell{" ", 1, 0, fg, bg};
  cells_.resize(n, blank_cell);
  keys_.assign(n, cell_key(blank_cell));
  stale_rows_.assign(height, false);
  width_ = width;
  height_ = height;
  fg_ = fg;
}

void Buffer::set_cell(uint16_t x, uint16_t y, std::string_view symbol, uint8_t w,
                      const Style& style) {
  if (x >= width_ || y >= height_) return;
  const size_t i = static_cast<size_t>(y) * width_ + x;
  const size_t next = static_cast<size_t>(x) + 1;

  // Overwriting the right half of a wide character would orphan its left half.
  if (x > 0 && cells_[i].width == 0) {
    blank(cells_[i - 1]);
    update_key(i - 1);
  }

  // A double-width symbol in the last column has no room for its right half.
  const bool wide = w == 2 && next < width_;
  // Overwriting the left half of a wide character orphans its right half.
  if (next < width_ && cells_[i].width == 2 && !wide) {
    blank(cells_[i + 1]);
    update_key(i + 1);
  }
  // The new right half may land on the left half of another wide character.
  if (wide && cells_[i + 1].width == 2 && next + 1 < width_) {
    blank(cells_[i + 2]);
    update_key(i + 2);
  }

  Cell& cell = cells_[i];
  assign_symbol(cell.symbol, symbol);
  cell.width = wide ? 2 : 1;
  cell.fg = style.fg.value_or(fg_);
  if (style.bg) cell.bg = *style.bg;
  cell.flags = style_flags(style);
  update_key(i);

  // The right half's flags are left as they were: the terminal never draws it.
  if (wide) {
    Cell& right = cells_[i + 1];
    right.symbol.clear();
    right.width = 0;
    right.fg = cell.fg;
    right.bg = cell.bg;
    update_key(i + 1);
  }
}

uint16_t Buffer::put_str(uint16_t x, uint16_t y, std::string_view text, uint16_t max_width,
                         const Style& style) {
  if (y >= height_) return 0;
  const uint32_t limit = std::min<uint32_t>(uint32_t{x} + max_width, width_);
  uint32_t cx = x;
  text::Graphemes graphemes(text);
  while (const auto cluster = graphemes.next()) {
    const uint8_t w = text::grapheme_width(*cluster);
    if (w == 0) continue;
    if (cx + w > limit) {
      // A wide cluster with one column left becomes a styled space, so the
      // column is not left showing whatever was under it.
      if (w == 2 && cx < limit) {
        set_cell(static_cast<uint16_t>(cx), y, " ", 1, style);
        ++cx;
      }
      break;
    }
    set_cell(static_cast<uint16_t>(cx), y, *cluster, w, style);
    cx += w;
  }
  return static_cast<uint16_t>(cx - x);
}

void Buffer::fill_rect(Rect rect, Rgb colour) {
  const Clip c = clip(rect, width_, height_);
  const CellKey key = cell_key(Cell{" ", 1, 0, fg_, colour});
  for (size_t y = c.y0; y < c.y1; ++y) {
    for (size_t x = c.x0; x < c.x1; ++x) {
      Cell& cell = cells_[y * width_ + x];
      blank(cell);
      cell.fg = fg_;
      cell.bg = colour;
      keys_[y * width_ + x] = key;
    }
  }
}

void Buffer::fade_rect(Rect rect, Rgb colour, float amount) {
  if (amount >= 1) return;
  const float t = unit_interval(amount);
  const auto fade = [&](Rgb& old) {
    const auto mix = [t](uint8_t target, uint8_t value) {
      return channel(target + t * (static_cast<float>(value) - target));
    };
    old = Rgb{mix(colour.r, old.r), mix(colour.g, old.g), mix(colour.b, old.b)};
  };
  const Clip c = clip(rect, width_, height_);
  for (size_t y = c.y0; y < c.y1; ++y) {
    for (size_t x = c.x0; x < c.x1; ++x) {
      Cell& cell = cells_[y * width_ + x];
      fade(cell.fg);
      fade(cell.bg);
      update_key(y * width_ + x);
    }
  }
}

Rgb lerp_rgb(Rgb from, Rgb to, float t) {
  t = unit_interval(t);
  const auto mix = [t](uint8_t a, uint8_t b) {
    return channel(a + (static_cast<float>(b) - a) * t);
  };
  return Rgb{mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b)};
}

}  // namespace tui::canvas
