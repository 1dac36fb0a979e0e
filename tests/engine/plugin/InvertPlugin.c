/* A frame-hook plug-in for the engine's tests: inverts the first plane of
 * every picture (the luma of planar YUV pictures). One optional argument:
 * the first row to invert (default 0), so that rows above it stay as they
 * were. */
#include <stddef.h>
#include <stdlib.h>

#include "engine/FrameHookPlugin.h"

typedef struct InvertSettings {
  int firstRow;
} InvertSettings;

int Configure(void** context, int argc, char* argv[]) {
  InvertSettings* settings = malloc(sizeof *settings);
  if (!settings) return -1;
  settings->firstRow = 0;
  if (argc > 1) {
    char* end = NULL;
    const long row = strtol(argv[1], &end, 10);
    if (*end != '\0' || row < 0) {
      free(settings);
      return -1;
    }
    settings->firstRow = (int)row;
  }
  *context = settings;
  return 0;
}

void Process(void* context, FrameHookPicture* picture, int pixelFormat, int width, int height, int64_t pts) {
  (void)pixelFormat;
  (void)pts;
  const InvertSettings* settings = context;
  for (int row = settings->firstRow; row < height; ++row) {
    uint8_t* line = picture->data[0] + (ptrdiff_t)row * picture->linesize[0];
    for (int x = 0; x < width; ++x) line[x] = (uint8_t)(255 - line[x]);
  }
}

void Release(void* context) { free(context); }
