/* The interface of a frame-hook plug-in: a shared library, named by the
 * "vhook" option, that sees every decoded picture of a conversion task.
 *
 * A plug-in exports three functions with C linkage:
 * - Configure (optional; required when the option gives arguments): called
 *   once when the task is built, with argv[0] the library path and the
 *   option's further tokens after it. It may store a context of its own in
 *   *context. Returns 0 on success; anything else refuses the option.
 * - Process: called for every decoded picture, in the task's worker thread,
 *   with the context, the picture, its pixel format (the media libraries'
 *   AVPixelFormat number), its size and its presentation time in
 *   microseconds. The plug-in may change the pixels in place; the planes
 *   stay valid only during the call.
 * - Release (optional): called once when the task is freed.
 * Several tasks may use one plug-in at the same time, each with its own
 * context. */
#ifndef REELSMITH_FRAME_HOOK_PLUGIN_H
#define REELSMITH_FRAME_HOOK_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Four plane pointers and the bytes from one row of each plane to the
 * next; unused planes are null. */
typedef struct FrameHookPicture {
  uint8_t* data[4];
  int linesize[4];
} FrameHookPicture;

typedef int (*FrameHookConfigureFn)(void** context, int argc, char* argv[]);
typedef void (*FrameHookProcessFn)(void* context, FrameHookPicture* picture, int pixelFormat, int width, int height,
                                   int64_t pts);
typedef void (*FrameHookReleaseFn)(void* context);

/* The entry points, exported whatever visibility the plug-in is built with.
 * The program that loads plug-ins defines FRAME_HOOK_HOST: it looks them
 * up by name and declares none of them itself. */
#ifndef FRAME_HOOK_HOST
#define FRAME_HOOK_EXPORT __attribute__((visibility("default")))
FRAME_HOOK_EXPORT int Configure(void** context, int argc, char* argv[]);
FRAME_HOOK_EXPORT void Process(void* context, FrameHookPicture* picture, int pixelFormat, int width, int height,
                               int64_t pts);
FRAME_HOOK_EXPORT void Release(void* context);
#endif

#ifdef __cplusplus
}
#endif

#endif /* REELSMITH_FRAME_HOOK_PLUGIN_H */
