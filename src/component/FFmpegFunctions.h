// Every entry point the program calls in the media libraries and SDL,
// declared once per library. Each list expands into the fields of that
// library's table (typed from the library's own header with decltype) and
// into the (name, offset) list the loader resolves. Add a name here and it
// is resolved, checked and cleared with the rest; nothing else is needed.
//
// The tables are process-wide. The loader fills them in the main thread
// before any other thread uses a library and clears them only after every
// user has stopped; other threads only read them.
#pragma once

#include <cstddef>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavdevice/avdevice.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
#include <libavutil/time.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}
#include <SDL2/SDL.h>

// X-macro list. Each X(name) is one libavutil entry point, and the caller passes the macro X that
// turns a name into a field, a resolver entry or anything else. Every name must be declared by one
// of the headers included above, or the decltype in the slot macro fails to compile. Adding a name
// here is enough: the same expansion gives both the field and the entry the loader checks.
#define REELSMITH_AVUTIL_FUNCTIONS(X) \
  X(av_log_set_callback)              \
  X(av_log)                           \
  X(av_log_set_level)                 \
  X(av_log_get_level)                 \
  X(av_log_default_callback)          \
  X(av_version_info)                  \
  X(av_malloc)                        \
  X(av_mallocz)                       \
  X(av_free)                          \
  X(av_freep)                         \
  X(av_strdup)                        \
  X(av_dict_get)                      \
  X(av_dict_count)                    \
  X(av_dict_set)                      \
  X(av_dict_copy)                     \
  X(av_dict_free)                     \
  X(av_gcd)                           \
  X(av_reduce)                        \
  X(av_rescale)                       \
  X(av_rescale_q)                     \
  X(av_compare_ts)                    \
  X(av_find_nearest_q_idx)            \
  X(av_gettime)                       \
  X(av_get_pix_fmt)                   \
  X(av_get_pix_fmt_name)              \
  X(av_pix_fmt_desc_get)              \
  X(av_get_sample_fmt)                \
  X(av_get_sample_fmt_name)           \
  X(av_get_sample_fmt_string)         \
  X(av_get_pix_fmt_string)            \
  X(av_get_bytes_per_sample)          \
  X(av_sample_fmt_is_planar)          \
  X(av_parse_video_rate)              \
  X(av_parse_video_size)              \
  X(av_parse_time)                    \
  X(av_opt_find)                      \
  X(av_opt_set)                       \
  X(av_opt_get)                       \
  X(av_opt_get_int)                   \
  X(av_opt_set_int)                   \
  X(av_set_options_string)            \
  X(av_realloc)                       \
  X(av_audio_fifo_alloc)              \
  X(av_audio_fifo_free)               \
  X(av_audio_fifo_write)              \
  X(av_audio_fifo_read)               \
  X(av_audio_fifo_size)               \
  X(av_frame_alloc)                   \
  X(av_frame_free)                    \
  X(av_frame_unref)                   \
  X(av_frame_get_buffer)              \
  X(av_frame_make_writable)           \
  X(av_image_fill_arrays)             \
  X(av_image_get_buffer_size)         \
  X(av_channel_layout_default)        \
  X(av_channel_layout_uninit)         \
  X(av_channel_layout_copy)           \
  X(av_channel_layout_describe)       \
  X(av_d2q)                           \
  X(av_channel_layout_from_mask)      \
  X(av_samples_set_silence)          \
  X(av_frame_ref)                     \
  X(av_frame_move_ref)                \
  X(av_frame_copy)                    \
  X(av_frame_copy_props)              \
  X(av_frame_is_writable)             \
  X(av_frame_apply_cropping)          \
  X(av_strerror)                      \
  X(av_get_picture_type_char)         \
  X(av_opt_set_bin)                   \
  X(av_image_get_linesize)

// libswresample entry points. swr_alloc_set_opts2 is the channel-layout form that pairs with the
// av_channel_layout calls listed under avutil.
#define REELSMITH_SWRESAMPLE_FUNCTIONS(X) \
  X(swr_alloc_set_opts2)                  \
  X(swr_init)                             \
  X(swr_free)                             \
  X(swr_convert)                          \
  X(swr_get_delay)                        \
  X(swr_set_compensation)                 \
  X(swr_get_out_samples)

// libswscale entry points for picture scaling and pixel-format conversion, through both the
// context-based and the frame-based calls.
#define REELSMITH_SWSCALE_FUNCTIONS(X) \
  X(sws_getContext)                    \
  X(sws_alloc_context)                 \
  X(sws_getCachedContext)              \
  X(sws_freeContext)                   \
  X(sws_init_context)                  \
  X(sws_scale)                         \
  X(sws_scale_frame)

// Grouped by the library that exports them, not by prefix: the av_packet, av_bsf, avsubtitle and
// av_get_bits_per_sample calls live in libavcodec, so they belong here and land in the avcodec
// table.
#define REELSMITH_AVCODEC_FUNCTIONS(X)  \
  X(avcodec_version)                    \
  X(avcodec_find_decoder)               \
  X(avcodec_find_decoder_by_name)       \
  X(avcodec_find_encoder)               \
  X(avcodec_find_encoder_by_name)       \
  X(avcodec_get_name)                   \
  X(avcodec_descriptor_get)             \
  X(avcodec_string)                     \
  X(avcodec_alloc_context3)             \
  X(avcodec_free_context)               \
  X(avcodec_parameters_to_context)      \
  X(avcodec_parameters_from_context)    \
  X(avcodec_open2)                      \
  X(avcodec_send_packet)                \
  X(avcodec_receive_frame)              \
  X(avcodec_send_frame)                 \
  X(avcodec_receive_packet)             \
  X(avcodec_flush_buffers)              \
  X(av_get_bits_per_sample)             \
  X(avcodec_decode_subtitle2)           \
  X(avcodec_encode_subtitle)            \
  X(avsubtitle_free)                    \
  X(av_packet_alloc)                    \
  X(av_packet_free)                     \
  X(av_packet_unref)                    \
  X(av_packet_ref)                      \
  X(av_packet_rescale_ts)               \
  X(av_new_packet)                      \
  X(av_packet_get_side_data)            \
  X(avcodec_parameters_copy)            \
  X(av_bsf_get_by_name)                 \
  X(av_bsf_alloc)                       \
  X(av_bsf_init)                        \
  X(av_bsf_send_packet)                 \
  X(av_bsf_receive_packet)              \
  X(av_bsf_free)

// libavformat list. The avio calls and the av_ names here are exported by libavformat, which is
// why they sit here rather than under avutil.
#define REELSMITH_AVFORMAT_FUNCTIONS(X) \
  X(avformat_version)                   \
  X(avformat_alloc_context)             \
  X(avformat_free_context)              \
  X(avformat_open_input)                \
  X(avformat_close_input)               \
  X(avformat_find_stream_info)          \
  X(av_find_input_format)               \
  X(av_find_best_stream)                \
  X(avformat_index_get_entries_count)   \
  X(avformat_index_get_entry)           \
  X(av_read_frame)                      \
  X(av_seek_frame)                      \
  X(avformat_seek_file)                 \
  X(av_guess_format)                    \
  X(avformat_alloc_output_context2)     \
  X(avformat_new_stream)                \
  X(avformat_write_header)              \
  X(av_interleaved_write_frame)         \
  X(av_write_trailer)                   \
  X(av_filename_number_test)            \
  X(av_codec_get_id)                    \
  X(av_codec_get_tag)                   \
  X(avio_open)                          \
  X(avio_open2)                         \
  X(avio_closep)                        \
  X(avio_seek)                          \
  X(av_pkt_dump_log2)                   \
  X(av_sdp_create)                      \
  X(avio_size)                          \
  X(av_guess_codec)                     \
  X(av_dump_format)                     \
  X(av_stream_get_codec_timebase)       \
  X(av_read_pause)                      \
  X(av_read_play)

// libavfilter list, including the buffer source and sink calls declared in buffersrc.h and
// buffersink.h.
#define REELSMITH_AVFILTER_FUNCTIONS(X) \
  X(avfilter_get_by_name)               \
  X(avfilter_graph_alloc)               \
  X(avfilter_graph_free)                \
  X(avfilter_graph_create_filter)       \
  X(avfilter_graph_parse_ptr)           \
  X(avfilter_graph_config)              \
  X(avfilter_inout_alloc)               \
  X(avfilter_inout_free)                \
  X(av_buffersrc_add_frame_flags)       \
  X(av_buffersink_get_frame)             \
  X(av_buffersink_get_time_base)        \
  X(avfilter_link)                      \
  X(av_buffersink_get_w)                \
  X(av_buffersink_get_h)

// A one-entry list still follows the X form, so libavdevice is handled like the other libraries.
#define REELSMITH_AVDEVICE_FUNCTIONS(X) X(avdevice_register_all)

// SDL entry points for audio output, resolved at run time like the media libraries.
#define REELSMITH_SDL_FUNCTIONS(X) \
  X(SDL_Init)                      \
  X(SDL_InitSubSystem)             \
  X(SDL_QuitSubSystem)             \
  X(SDL_Quit)                      \
  X(SDL_GetError)                  \
  X(SDL_GetCurrentAudioDriver)     \
  X(SDL_OpenAudioDevice)           \
  X(SDL_PauseAudioDevice)          \
  X(SDL_CloseAudioDevice)          \
  X(SDL_MixAudioFormat)

namespace reelsmith::ff {

// Turns X(av_log) into "decltype(&::av_log) av_log = nullptr;", a pointer with the library
// function's own signature under the same name. The :: reaches the global function rather than the
// field being declared, and the null start means an unresolved slot reads as null.
#define REELSMITH_DECLARE_SLOT(name) decltype(&::name) name = nullptr;

// One table per library, with fields in the order of that library's list.
struct AvUtilTable {
  REELSMITH_AVUTIL_FUNCTIONS(REELSMITH_DECLARE_SLOT)
};
struct SwResampleTable {
  REELSMITH_SWRESAMPLE_FUNCTIONS(REELSMITH_DECLARE_SLOT)
};
struct SwScaleTable {
  REELSMITH_SWSCALE_FUNCTIONS(REELSMITH_DECLARE_SLOT)
};
struct AvCodecTable {
  REELSMITH_AVCODEC_FUNCTIONS(REELSMITH_DECLARE_SLOT)
};
struct AvFormatTable {
  REELSMITH_AVFORMAT_FUNCTIONS(REELSMITH_DECLARE_SLOT)
};
// Besides graph building, this table carries the sink getters for a filtered picture's time base,
// width and height.
struct AvFilterTable {
  REELSMITH_AVFILTER_FUNCTIONS(REELSMITH_DECLARE_SLOT)
};
struct AvDeviceTable {
  REELSMITH_AVDEVICE_FUNCTIONS(REELSMITH_DECLARE_SLOT)
};
// SDL gets a table of its own, filled the same way even though SDL is not one of the media
// libraries.
struct SdlTable {
  REELSMITH_SDL_FUNCTIONS(REELSMITH_DECLARE_SLOT)
};

#undef REELSMITH_DECLARE_SLOT

// The process-wide slots, filled by the loader.
extern AvUtilTable avutil;
// Like avutil above, each library has one object for the whole process, shared by every file that
// includes this header; calls read as swresample.swr_convert(...).
extern SwResampleTable swresample;
extern SwScaleTable swscale;
extern AvCodecTable avcodec;
// Call sites name the table and then the function, as in avformat.avformat_open_input(...), with
// the library's own parameter types checked by the compiler.
extern AvFormatTable avformat;
extern AvFilterTable avfilter;
extern AvDeviceTable avdevice;
// Used through calls such as sdl.SDL_OpenAudioDevice(...).
extern SdlTable sdl;

// One symbol to resolve: its name, where its slot lies in a table, and
// whether it is a function or a data symbol (the error text differs).
enum class SymbolKind { Function, Variable };
// Resolution reads these entries. name is the exported symbol to look up, the same text as the
// field, since one X(name) entry produces both.
struct SymbolEntry {
  const char* name;
  // Byte offset from the table's start; the table's address plus this offset gives the slot to
  // fill.
  std::size_t offset;
  // Variable stands for a data symbol; every entry in the lists above is a function.
  SymbolKind kind;
};

}  // namespace reelsmith::ff
