/*
 * Keeps one texture in step with the console picture and draws it as a rectangle filling a
 * viewport. After create, upload compares each picture with a copy of what the texture holds,
 * sends the changed rows and returns their band, which the caller can pass to draw_rows to repaint
 * just those. Until the first upload, draw leaves the surface black.
 */
#include "platform/gui/picture_surface.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>

namespace plyswap::platform::gui {

void PictureSurface::create() {
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Null reserves storage without filling it; upload later replaces rows in place, so the size
    // is fixed here.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, Picture::width, Picture::height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
}

std::optional<RowBand> PictureSurface::upload(const Picture& picture) {
    constexpr std::size_t row_bytes = Picture::width * Picture::pixel_bytes;
    const auto row_differs = [&](int row) {
        const std::size_t at = static_cast<std::size_t>(row) * row_bytes;
        return std::memcmp(&picture.rgba[at], &on_texture_.rgba[at], row_bytes) != 0;
    };
    int first = 0;
    int end = Picture::height;
    // The first picture goes up whole, because on_texture_ does not describe the texture yet.
    if (has_picture_) {
        while (first < end && !row_differs(first)) {
            ++first;
        }
        // If rows 10 and 300 differ, the band is [10, 301), with the equal rows between them
        // included. If none differ, first has already reached end and this loop does not run.
        while (end > first && !row_differs(end - 1)) {
            --end;
        }
        if (first == end) {
            return std::nullopt;
        }
    }
    const std::size_t from = static_cast<std::size_t>(first) * row_bytes;
    const std::size_t to = static_cast<std::size_t>(end) * row_bytes;
    std::copy(picture.rgba.begin() + static_cast<std::ptrdiff_t>(from),
              picture.rgba.begin() + static_cast<std::ptrdiff_t>(to),
              on_texture_.rgba.begin() + static_cast<std::ptrdiff_t>(from));
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, Picture::width, end - first, GL_RGBA,
                    GL_UNSIGNED_BYTE, &picture.rgba[from]);
    has_picture_ = true;
    return RowBand{first, end};
}

// With a 400-row surface and viewport.y 0, rows [384, 400) give a scissor box at y 0, 16 high.
void PictureSurface::draw_rows(const RowBand& rows, const Viewport& viewport, int surface_width,
                               int surface_height) {
    // OpenGL counts rows from the bottom.
    glScissor(viewport.x, surface_height - viewport.y - rows.end, viewport.width,
              rows.end - rows.first);
    glEnable(GL_SCISSOR_TEST);
    draw(viewport, surface_width, surface_height);
    // Left enabled, the scissor would also clip later full draws and their clears.
    glDisable(GL_SCISSOR_TEST);
}

void PictureSurface::draw(const Viewport& viewport, int surface_width, int surface_height) {
    // Black around the picture; where it covers the whole surface there is
    // nothing around it to clear (a software renderer pays for every pixel).
    const bool covers_surface = has_picture_ && viewport.x <= 0 && viewport.y <= 0 &&
                                viewport.x + viewport.width >= surface_width &&
                                viewport.y + viewport.height >= surface_height;
    if (!covers_surface) {
        glViewport(0, 0, surface_width, surface_height);
        glClearColor(0.0F, 0.0F, 0.0F, 1.0F);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    if (!has_picture_) {
        return;
    }
    // The viewport counts from the top; OpenGL's from the bottom.
    glViewport(viewport.x, surface_height - viewport.y - viewport.height, viewport.width,
               viewport.height);
    const GLint filter = viewport.smoothed ? GL_LINEAR : GL_NEAREST;
    glBindTexture(GL_TEXTURE_2D, texture_);
    // The default minifying filter expects mipmaps, which this texture lacks, so it must be set
    // before drawing.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // With both matrices at identity, the corners at -1 and 1 fall exactly on the viewport's
    // edges.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // The picture's first row is its top.
    glBegin(GL_QUADS);
    glTexCoord2f(0.0F, 1.0F);
    glVertex2f(-1.0F, -1.0F);
    glTexCoord2f(1.0F, 1.0F);
    glVertex2f(1.0F, -1.0F);
    glTexCoord2f(1.0F, 0.0F);
    glVertex2f(1.0F, 1.0F);
    glTexCoord2f(0.0F, 0.0F);
    glVertex2f(-1.0F, 1.0F);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

}  // namespace plyswap::platform::gui
