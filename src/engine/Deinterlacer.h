// Deinterlacing of single pictures with the libraries' post-processing
// filter in its "fd" mode, which filters every second line with the
// vertical (-1 4 2 4 -1)/8 kernel. Unlike the field-interpolating filters
// it needs no neighbouring frames, so each picture comes out as it goes in.
//
// Owned by a task; used by its worker only.
#pragma once

#include "engine/EngineOwners.h"

namespace reelsmith::engine {

class TDeinterlacer {
 public:
  // Writes the deinterlaced picture into `out`, releasing what `out` held.
  // The filter is set up for the picture's size and format, and again when
  // they change. False when it could not be set up or refused the picture.
  bool Process(const AVFrame& picture, AVFrame& out);
  void Reset();

 private:
  bool Configure(const AVFrame& picture);

  FilterGraphPtr m_graph;
  AVFilterContext* m_source = nullptr;  // owned by m_graph
  AVFilterContext* m_sink = nullptr;    // owned by m_graph
  int m_width = 0, m_height = 0, m_format = -1;  // of the pictures m_graph takes
};

}  // namespace reelsmith::engine
