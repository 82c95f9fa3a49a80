// FFmpeg's functions the movie player calls, loaded when the first movie
// opens rather than when the program starts: FFmpeg's libraries and the ones
// they need are about a hundred, whose loading alone would delay the first
// frame by tens of milliseconds for a game that may never play a movie.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// Each function with the library it comes from (the short name of the
// library: avutil for libavutil.so.N, N its major version at build time).
#define PLAT_FFMPEG_FUNCTIONS(X)                                                                   \
    X(avutil, av_channel_layout_compare)                                                           \
    X(avutil, av_channel_layout_copy)                                                              \
    X(avutil, av_channel_layout_uninit)                                                            \
    X(avutil, av_frame_alloc)                                                                      \
    X(avutil, av_frame_free)                                                                       \
    X(avutil, av_frame_unref)                                                                      \
    X(avutil, av_log_set_callback)                                                                 \
    X(avutil, av_log_set_level)                                                                    \
    X(avutil, av_rescale)                                                                          \
    X(avutil, av_rescale_q)                                                                        \
    X(avcodec, av_packet_alloc)                                                                    \
    X(avcodec, av_packet_free)                                                                     \
    X(avcodec, av_packet_move_ref)                                                                 \
    X(avcodec, av_packet_unref)                                                                    \
    X(avcodec, avcodec_alloc_context3)                                                             \
    X(avcodec, avcodec_find_decoder)                                                               \
    X(avcodec, avcodec_free_context)                                                               \
    X(avcodec, avcodec_open2)                                                                      \
    X(avcodec, avcodec_parameters_to_context)                                                      \
    X(avcodec, avcodec_receive_frame)                                                              \
    X(avcodec, avcodec_send_packet)                                                                \
    X(avformat, av_guess_frame_rate)                                                               \
    X(avformat, av_read_frame)                                                                     \
    X(avformat, avformat_close_input)                                                              \
    X(avformat, avformat_find_stream_info)                                                         \
    X(avformat, avformat_open_input)                                                               \
    X(avformat, avformat_seek_file)                                                                \
    X(avformat, avio_size)                                                                         \
    X(swresample, swr_alloc_set_opts2)                                                             \
    X(swresample, swr_convert)                                                                     \
    X(swresample, swr_free)                                                                        \
    X(swresample, swr_get_out_samples)                                                             \
    X(swresample, swr_init)                                                                        \
    X(swresample, swr_set_matrix)                                                                  \
    X(swscale, sws_freeContext)                                                                    \
    X(swscale, sws_getCachedContext)                                                               \
    X(swscale, sws_scale)

// One pointer per function of PLAT_FFMPEG_FUNCTIONS, with the function's own
// name and type.
struct PlatFfmpeg {
#define PLAT_FFMPEG_POINTER(library, name) decltype(&::name) name;
    PLAT_FFMPEG_FUNCTIONS(PLAT_FFMPEG_POINTER)
#undef PLAT_FFMPEG_POINTER
};

// Loads FFmpeg's libraries (the major versions the program was built with)
// and finds every function, once for the whole run; any thread may call it,
// and later calls return the same answer at once. nullptr, with the reason
// on stderr once, when a library or a function is missing: then no movie
// plays. The libraries stay loaded until the program ends.
const PlatFfmpeg* PlatLoadFfmpeg();
