#include "shell/frame_copy.h"

#include <allegro5/allegro_opengl.h>
#include <GL/glext.h>

namespace {

// The driver's functions, asked for by name: the program links no OpenGL library of its own.
struct Gl {
  PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
  PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers;
  PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
  PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus;
  PFNGLBLITFRAMEBUFFERPROC blitFramebuffer;
  void (*genTextures)(GLsizei, GLuint*);
  void (*deleteTextures)(GLsizei, const GLuint*);
  void (*bindTexture)(GLenum, GLuint);
  void (*texImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
  void (*getIntegerv)(GLenum, GLint*);
  void (*enable)(GLenum);
  void (*disable)(GLenum);
  GLboolean (*isEnabled)(GLenum);
  GLenum (*getError)();

  bool complete() const {
    return genFramebuffers && deleteFramebuffers && bindFramebuffer && framebufferTexture2D &&
           checkFramebufferStatus && blitFramebuffer && genTextures && deleteTextures &&
           bindTexture && texImage2D && getIntegerv && enable && disable && isEnabled && getError;
  }
};

const Gl& gl() {
  static const Gl functions = [] {
    auto find = [](const char* name) { return al_get_opengl_proc_address(name); };
    Gl f{};
    f.genFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(find("glGenFramebuffers"));
    f.deleteFramebuffers =
        reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(find("glDeleteFramebuffers"));
    f.bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(find("glBindFramebuffer"));
    f.framebufferTexture2D =
        reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DPROC>(find("glFramebufferTexture2D"));
    f.checkFramebufferStatus =
        reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(find("glCheckFramebufferStatus"));
    f.blitFramebuffer = reinterpret_cast<PFNGLBLITFRAMEBUFFERPROC>(find("glBlitFramebuffer"));
    f.genTextures = reinterpret_cast<decltype(f.genTextures)>(find("glGenTextures"));
    f.deleteTextures = reinterpret_cast<decltype(f.deleteTextures)>(find("glDeleteTextures"));
    f.bindTexture = reinterpret_cast<decltype(f.bindTexture)>(find("glBindTexture"));
    f.texImage2D = reinterpret_cast<decltype(f.texImage2D)>(find("glTexImage2D"));
    f.getIntegerv = reinterpret_cast<decltype(f.getIntegerv)>(find("glGetIntegerv"));
    f.enable = reinterpret_cast<decltype(f.enable)>(find("glEnable"));
    f.disable = reinterpret_cast<decltype(f.disable)>(find("glDisable"));
    f.isEnabled = reinterpret_cast<decltype(f.isEnabled)>(find("glIsEnabled"));
    f.getError = reinterpret_cast<decltype(f.getError)>(find("glGetError"));
    return f;
  }();
  return functions;
}

// The copy: a texture of the driver's own, behind a framebuffer, when the driver can copy
// framebuffers; otherwise an Allegro bitmap drawn like any other.
struct Copy {
  int w = 0;
  int h = 0;
  GLuint texture = 0;
  GLuint framebuffer = 0;
  ALLEGRO_BITMAP* bitmap = nullptr;
};
Copy copy;

void forget_copy() {
  if (copy.framebuffer) gl().deleteFramebuffers(1, &copy.framebuffer);
  if (copy.texture) gl().deleteTextures(1, &copy.texture);
  if (copy.bitmap) al_destroy_bitmap(copy.bitmap);
  copy = Copy{};
}

bool can_copy_framebuffers(ALLEGRO_DISPLAY* display) {
  return (al_get_display_flags(display) & ALLEGRO_OPENGL) &&
         al_get_opengl_version() >= 0x03000000 && gl().complete();
}

// The texture is given the layout of the back buffer's pixels (blue, green, red, alpha in
// memory), in which a software renderer copies rows as they are instead of through a shader.
bool make_framebuffer_copy(ALLEGRO_DISPLAY* display, int w, int h) {
  const Gl& f = gl();
  ALLEGRO_STATE state;
  al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
  al_set_target_backbuffer(display);
  while (f.getError() != GL_NO_ERROR) {
  }
  GLint boundTexture = 0;
  f.getIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
  f.genTextures(1, &copy.texture);
  f.bindTexture(GL_TEXTURE_2D, copy.texture);
  f.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
  f.bindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTexture));
  f.genFramebuffers(1, &copy.framebuffer);
  f.bindFramebuffer(GL_FRAMEBUFFER, copy.framebuffer);
  f.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, copy.texture, 0);
  const bool made = f.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE &&
                    f.getError() == GL_NO_ERROR;
  f.bindFramebuffer(GL_FRAMEBUFFER, 0);
  al_restore_state(&state);
  if (!made) {
    f.deleteFramebuffers(1, &copy.framebuffer);
    f.deleteTextures(1, &copy.texture);
    copy.framebuffer = copy.texture = 0;
  }
  return made;
}

bool make_bitmap_copy(ALLEGRO_DISPLAY* display, int w, int h) {
  const int flags = al_get_new_bitmap_flags();
  const int format = al_get_new_bitmap_format();
  al_set_new_bitmap_flags(ALLEGRO_VIDEO_BITMAP);
  al_set_new_bitmap_format(al_get_bitmap_format(al_get_backbuffer(display)));
  copy.bitmap = al_create_bitmap(w, h);
  al_set_new_bitmap_format(format);
  al_set_new_bitmap_flags(flags);
  return copy.bitmap != nullptr;
}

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

// Copies the back buffer to the copy or back. The copy is taken upside down: the window's rows
// lie top first and a texture's bottom first, so turned over they are the same rows in the
// same order, which the driver can copy as memory. Both ways turn it over, so it comes back
// as it was.
void blit_frame(ALLEGRO_DISPLAY* display, bool toCopy) {
  const Gl& f = gl();
  ALLEGRO_STATE state;
  al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
  al_set_target_backbuffer(display);
  // The clip is a scissor rectangle, which would cut the copy.
  const GLboolean scissor = f.isEnabled(GL_SCISSOR_TEST);
  f.disable(GL_SCISSOR_TEST);
  f.bindFramebuffer(GL_READ_FRAMEBUFFER, toCopy ? 0 : copy.framebuffer);
  f.bindFramebuffer(GL_DRAW_FRAMEBUFFER, toCopy ? copy.framebuffer : 0);
  f.blitFramebuffer(0, 0, copy.w, copy.h, 0, copy.h, copy.w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  f.bindFramebuffer(GL_FRAMEBUFFER, 0);
  if (scissor) f.enable(GL_SCISSOR_TEST);
  al_restore_state(&state);
}

}  // namespace

bool keep_frame(ALLEGRO_DISPLAY* display) {
  ALLEGRO_BITMAP* back = al_get_backbuffer(display);
  const int w = al_get_bitmap_width(back);
  const int h = al_get_bitmap_height(back);
  if (copy.w != w || copy.h != h) forget_copy();
  if (!copy.framebuffer && !copy.bitmap) {
    if (!(can_copy_framebuffers(display) && make_framebuffer_copy(display, w, h)) &&
        !make_bitmap_copy(display, w, h))
      return false;
    copy.w = w;
    copy.h = h;
  }
  if (copy.framebuffer)
    blit_frame(display, true);
  else
    copy_bitmap(back, copy.bitmap);
  return true;
}

void put_back_frame(ALLEGRO_DISPLAY* display) {
  if (copy.framebuffer)
    blit_frame(display, false);
  else if (copy.bitmap)
    copy_bitmap(copy.bitmap, al_get_backbuffer(display));
}
