#include "platform/gui/picture_surface.h"

#include <GL/glew.h>

namespace plyswap::platform::gui {

void PictureSurface::create() {
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, Picture::width, Picture::height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
}

void PictureSurface::upload(const Picture& picture) {
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, Picture::width, Picture::height, GL_RGBA,
                    GL_UNSIGNED_BYTE, picture.rgba.data());
    has_picture_ = true;
}

void PictureSurface::draw(const Viewport& viewport, int surface_width, int surface_height) {
    glViewport(0, 0, surface_width, surface_height);
    glClearColor(0.0F, 0.0F, 0.0F, 1.0F);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!has_picture_) {
        return;
    }
    // The viewport counts from the top; OpenGL's from the bottom.
    glViewport(viewport.x, surface_height - viewport.y - viewport.height, viewport.width,
               viewport.height);
    const GLint filter = viewport.smoothed ? GL_LINEAR : GL_NEAREST;
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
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
