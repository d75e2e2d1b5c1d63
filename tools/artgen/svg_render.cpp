/*
 * Renders an SVG document into an Image with librsvg and cairo, and draws several Images onto a
 * PNG contact sheet. RenderSvg draws onto a cairo ARGB32 surface, whose pixels are premultiplied.
 * It then converts them to the straight-alpha or additive form held in Image.pixels, packed as
 * 0xAARRGGBB. WriteContactSheet converts back to premultiplied form so that cairo can paint each
 * Image over a checkerboard, labelled with its index and size. Every cairo and GLib object created
 * here is released on both the success and the failure path.
 */
#include "tools/artgen/svg_render.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cstdio>

namespace artgen {

// librsvg fits the document into a viewport that covers the whole surface. A document that cannot
// be parsed or rendered frees what was created and returns false, with librsvg's message when it
// gives one.
bool RenderSvg(const std::string& svg, int width, int height, bool additive, Image& out, std::string& error) {
  GError* gerror = nullptr;
  RsvgHandle* handle =
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &gerror);
  if (!handle) {
    error = std::string("svg: ") + (gerror ? gerror->message : "cannot parse");
    if (gerror) g_error_free(gerror);
    return false;
  }
  // A new cairo image surface is fully transparent, so anything the SVG leaves unpainted reads as
  // 0.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
  const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &gerror);
  cairo_destroy(cr);
  g_object_unref(handle);
  if (!drawn) {
    error = std::string("svg: ") + (gerror ? gerror->message : "cannot render");
    if (gerror) g_error_free(gerror);
    cairo_surface_destroy(surface);
    return false;
  }
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  out.width = width;
  out.height = height;
  out.additive = additive;
  // Image.pixels is row-major with no padding, while cairo rows lie stride bytes apart, which may
  // be more than width * 4.
  out.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = row[x];  // premultiplied, alpha in the top byte
      const std::uint32_t a = p >> 24;
      std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      // A fully uncovered pixel is stored as 0 whatever colour cairo left in it.
      if (a == 0) {
        r = g = b = 0;
      } else if (!additive && a < 255) {
        r = std::min<std::uint32_t>(255, (r * 255 + a / 2) / a);
        g = std::min<std::uint32_t>(255, (g * 255 + a / 2) / a);
        b = std::min<std::uint32_t>(255, (b * 255 + a / 2) / a);
      }
      out.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                 static_cast<std::size_t>(x)] = a << 24 | r << 16 | g << 8 | b;
    }
  }
  cairo_surface_destroy(surface);
  return true;
}

// Cells flow left to right and wrap before passing 1280 pixels, unless the cell would be the first
// of its row. With 600-wide images, the first sits at x = 10 and the second at 620, because 620 +
// 600 + 10 = 1230 fits. The third wraps, because 1230 + 610 exceeds 1280. Each cell is at least 24
// wide, with a 16-pixel label strip above the image.
bool WriteContactSheet(const std::vector<Image>& images, const std::string& title,
                       const std::string& pngPath) {
  constexpr int kMaxRow = 1280, kGap = 10, kLabel = 16, kTop = 30;
  // Lay the images out in rows.
  struct Cell {
    int x, y;
  };
  std::vector<Cell> cells;
  int x = kGap, y = kTop, rowHeight = 0, sheetWidth = 320;
  for (const Image& image : images) {
    const int w = std::max(image.width, 24), h = image.height + kLabel;
    if (x + w + kGap > kMaxRow && x > kGap) {
      x = kGap;
      y += rowHeight + kGap;
      rowHeight = 0;
    }
    cells.push_back({x, y});
    x += w + kGap;
    rowHeight = std::max(rowHeight, h);
    sheetWidth = std::max(sheetWidth, x);
  }
  // The sheet is at least 320 wide, and its height ends one gap below the tallest cell of the last
  // row.
  const int sheetHeight = y + rowHeight + kGap;
  cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, sheetWidth, sheetHeight);
  cairo_t* cr = cairo_create(sheet);
  cairo_set_source_rgb(cr, 0.22, 0.22, 0.24);
  cairo_paint(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 14);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_move_to(cr, kGap, 20);
  cairo_show_text(cr, title.c_str());
  cairo_set_font_size(cr, 11);
  for (std::size_t i = 0; i < images.size(); ++i) {
    const Image& image = images[i];
    const int cx = cells[i].x, cy = cells[i].y + kLabel;
    // Squares of 8 pixels alternate shades and are clipped at the image's right and bottom edges.
    for (int ty = 0; ty < image.height; ty += 8) {
      for (int tx = 0; tx < image.width; tx += 8) {
        const bool dark = ((tx / 8) + (ty / 8)) % 2 != 0;
        cairo_set_source_rgb(cr, dark ? 0.45 : 0.6, dark ? 0.45 : 0.6, dark ? 0.45 : 0.6);
        cairo_rectangle(cr, cx + tx, cy + ty, std::min(8, image.width - tx), std::min(8, image.height - ty));
        cairo_fill(cr);
      }
    }
    // Premultiply for cairo.
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
    // The surface is flushed before its memory is written directly and marked dirty afterwards, so
    // cairo reads the new pixels.
    cairo_surface_flush(picture);
    unsigned char* data = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    for (int py = 0; py < image.height; ++py) {
      auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(py) * stride);
      for (int px = 0; px < image.width; ++px) {
        const std::uint32_t p =
            image.pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(image.width) +
                         static_cast<std::size_t>(px)];
        const std::uint32_t a = p >> 24;
        if (image.additive) {
          // Added to what lies below: show it over black.
          row[px] = 0xFF000000u | (p & 0xFFFFFF);
          continue;
        }
        // Straight colour is premultiplied again with truncation: r = 255 at a = 128 gives 128.
        const std::uint32_t r = ((p >> 16) & 0xFF) * a / 255, g = ((p >> 8) & 0xFF) * a / 255,
                            b = (p & 0xFF) * a / 255;
        row[px] = a << 24 | r << 16 | g << 8 | b;
      }
    }
    cairo_surface_mark_dirty(picture);
    cairo_set_source_surface(cr, picture, cx, cy);
    cairo_paint(cr);
    cairo_surface_destroy(picture);
    char label[48];
    std::snprintf(label, sizeof label, "%zu  %dx%d", i, image.width, image.height);
    cairo_set_source_rgb(cr, 1, 1, 0.8);
    cairo_move_to(cr, cells[i].x, cells[i].y + 12);
    cairo_show_text(cr, label);
  }
  cairo_destroy(cr);
  // Only the PNG write can make this return false.
  const bool ok = cairo_surface_write_to_png(sheet, pngPath.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(sheet);
  return ok;
}

}  // namespace artgen
