#include "shell/frame_copy.h"

#include <allegro5/allegro_opengl.h>
#include <GL/glext.h>

namespace {

ALLEGRO_BITMAP* frame_copy = nullptr;

// A plain copy of one bitmap onto another of its size, whatever the blender.
void copy_bitmap(ALLEGRO_BITMAP* from, ALLEGRO_BITMAP* to) {
  ALLEGRO_STATE state;
  al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_BLENDER |
                             ALLEGRO_STATE_TRANSFORM);
  al_set_target_bitmap(to);
  al_reset_clipping_rectangle();
  ALLEGRO_TRANSFORM identity;
  al_identity_transform(&identity);
  al_use_transform(&identity);
  al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
  al_draw_bitmap(from, 0, 0, 0);
  al_restore_state(&state);
}

// Copies the back buffer to the copy or back with the driver's framebuffer copy, which costs a
// software renderer less than drawing a bitmap. Both ways use the same rectangle, so whichever
// way up the copy lies, it comes back as it was. False when the driver cannot (the caller then
// copies as bitmaps).
bool blit_frame(ALLEGRO_DISPLAY* display, bool toCopy) {
  // Asked of the driver by name: the program links no OpenGL library of its own.
  struct Gl {
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer;
    void (*enable)(GLenum);
    void (*disable)(GLenum);
    GLboolean (*isEnabled)(GLenum);
    GLenum (*getError)();
  };
  static const Gl gl = [] {
    auto find = [](const char* name) { return al_get_opengl_proc_address(name); };
    return Gl{reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(find("glBindFramebuffer")),
              reinterpret_cast<PFNGLBLITFRAMEBUFFERPROC>(find("glBlitFramebuffer")),
              reinterpret_cast<void (*)(GLenum)>(find("glEnable")),
              reinterpret_cast<void (*)(GLenum)>(find("glDisable")),
              reinterpret_cast<GLboolean (*)(GLenum)>(find("glIsEnabled")),
              reinterpret_cast<GLenum (*)()>(find("glGetError"))};
  }();
  if (!(al_get_display_flags(display) & ALLEGRO_OPENGL) || al_get_opengl_version() < 0x03000000 ||
      !gl.bindFramebuffer || !gl.blitFramebuffer || !gl.enable || !gl.disable || !gl.isEnabled ||
      !gl.getError)
    return false;
  const GLuint fbo = al_get_opengl_fbo(frame_copy);
  if (fbo == 0) return false;
  const GLint w = al_get_bitmap_width(frame_copy);
  const GLint h = al_get_bitmap_height(frame_copy);
  ALLEGRO_STATE state;
  al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
  al_set_target_backbuffer(display);
  while (gl.getError() != GL_NO_ERROR) {
  }
  // The clip is a scissor rectangle, which would cut the copy.
  const GLboolean scissor = gl.isEnabled(GL_SCISSOR_TEST);
  gl.disable(GL_SCISSOR_TEST);
  gl.bindFramebuffer(GL_READ_FRAMEBUFFER, toCopy ? 0 : fbo);
  gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, toCopy ? fbo : 0);
  gl.blitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
  if (scissor) gl.enable(GL_SCISSOR_TEST);
  const bool copied = gl.getError() == GL_NO_ERROR;
  al_restore_state(&state);
  return copied;
}

}  // namespace

bool keep_frame(ALLEGRO_DISPLAY* display) {
  ALLEGRO_BITMAP* back = al_get_backbuffer(display);
  const int w = al_get_bitmap_width(back);
  const int h = al_get_bitmap_height(back);
  if (frame_copy &&
      (al_get_bitmap_width(frame_copy) != w || al_get_bitmap_height(frame_copy) != h)) {
    al_destroy_bitmap(frame_copy);
    frame_copy = nullptr;
  }
  if (!frame_copy) {
    // In the back buffer's own pixel format, the driver's copy is a plain one.
    const int flags = al_get_new_bitmap_flags();
    const int format = al_get_new_bitmap_format();
    al_set_new_bitmap_flags(ALLEGRO_VIDEO_BITMAP);
    al_set_new_bitmap_format(al_get_bitmap_format(back));
    frame_copy = al_create_bitmap(w, h);
    al_set_new_bitmap_format(format);
    al_set_new_bitmap_flags(flags);
    if (!frame_copy) return false;
    // Being drawn to once gives the bitmap its framebuffer.
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
    al_set_target_bitmap(frame_copy);
    al_restore_state(&state);
  }
  if (!blit_frame(display, true)) copy_bitmap(back, frame_copy);
  return true;
}

void put_back_frame(ALLEGRO_DISPLAY* display) {
  if (!frame_copy) return;
  if (!blit_frame(display, false)) copy_bitmap(frame_copy, al_get_backbuffer(display));
}

