#include "engine/PresetTable.h"

namespace reelsmith::engine {

// Option names are those of the current libraries: the codec options that
// every encoder shares, and libx264's own options ("coder", "b_strategy",
// "sc_threshold", "motion-est", "direct-pred", "mixed-refs", "weightb",
// "weightp", "8x8dct", "fast-pskip", "partitions", "qp"), which the engine
// keeps by name until the encoder's context exists. Meanings that the
// earlier library generation spelt differently:
//   flags2 wpred, dct8x8, mixed_refs, fastpskip  ->  weightb, 8x8dct, mixed-refs, fast-pskip (0 or 1)
//   wpredp -> weightp   directpred -> direct-pred   me_method -> motion-est   cqp -> qp
//   partitions flags parti4x4, parti8x8, partp8x8, partb8x8  ->  libx264's list i4x4,i8x8,p8x8,b8x8
// Dropped: none; every option of these presets has a successor.
//
// Two additions keep the encoded result what these presets meant:
// - "flags" also names "cgop". A flags value replaces the encoder's default
//   flags, and libx264's default holds "cgop" (closed GOPs, the only kind
//   the earlier encoder wrote); "+loop" alone would open the GOPs.
//   libx264 deblocks whatever "loop" says, so "+loop" changes nothing.
// - The device presets (ipod, psp, ps3, mp4) state "8x8dct=0", "weightb=0",
//   "weightp=0" and, for the ipod, "bf=0": the earlier library left these
//   off unless asked, libx264 turns them on, and the devices' profiles
//   exclude them.
//
// The speed rows, ultrafast to placebo (and normal, hq, max), trade encoding
// time for compression. A "_firstpass" row (and fastfirstpass, for normal)
// is the cheap first pass of a two-pass encode at that speed: it keeps the
// frame-type choices the second pass reads back from the statistics
// (B-frames and their placement, weighted and direct prediction) and drops
// the costly analysis (one reference, diamond search, sub-pixel level at
// most 2, no trellis, no 8x8 transform). slowfirstpass, for hq, keeps the
// full analysis but for one reference and no trellis. The lossless rows
// encode at quantiser 0, from ultrafast (largest) to max (smallest).
const std::array<TOptionsPreset, kOptionsPresetCount> kOptionsPresets{{
    {"libx264-baseline",
     "coder=0\nbf=0\nweightb=0\n8x8dct=0\nweightp=0\n"},
    {"libx264-default",
     "coder=1\nflags=+loop+cgop\ncmp=+chroma\npartitions=i8x8,i4x4,p8x8,b8x8\nmotion-est=hex\nsubq=7\n"
     "me_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\n"
     "qmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=3\ndirect-pred=1\ntrellis=1\nmixed-refs=1\nweightb=1\n"
     "8x8dct=1\nfast-pskip=1\nweightp=2\n"},
    {"libx264-fast",
     "coder=1\nflags=+loop+cgop\ncmp=+chroma\npartitions=i8x8,i4x4,p8x8,b8x8\nmotion-est=hex\nsubq=6\n"
     "me_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\n"
     "qmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=2\ndirect-pred=1\ntrellis=1\nmixed-refs=1\nweightb=1\n"
     "8x8dct=1\nfast-pskip=1\nweightp=1\n"},
    {"libx264-fast_firstpass",
     "coder=1\nflags=+loop+cgop\ncmp=+chroma\npartitions=i4x4\nmotion-est=dia\nsubq=2\nme_range=16\n"
     "g=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\n"
     "qmax=51\nqdiff=4\nbf=3\nrefs=1\ndirect-pred=1\ntrellis=0\nmixed-refs=0\nweightb=1\n8x8dct=0\n"
     "fast-pskip=1\nweightp=1\n"},
    {"libx264-faster",
     "coder=1\nflags=+loop+cgop\ncmp=+chroma\npartitions=i8x8,i4x4,p8x8,b8x8\nmotion-est=hex\nsubq=4\n"
     "me_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\n"
     "qmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=2\ndirect-pred=1\ntrellis=1\nmixed-refs=0\nweightb=1\n"
     "8x8dct=1\nfast-pskip=1\nweightp=1\n"},
    {"libx264-faster_firstpass",
     "coder=1\nflags=+loop+cgop\ncmp=+chroma\npartitions=i4x4\nmotion-est=dia\nsubq=2\nme_range=16\n"
     "g=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\n"
     "qmax=51\nqdiff=4\nbf=3\nrefs=1\ndirect-pred=1\ntrellis=0\nmixed-refs=0\nweightb=1\n8x8dct=0\n"
     "fast-pskip=1\nweightp=1\n"},
    {"libx264-fastfirstpass",
     "coder=1\nflags=+loop+cgop\ncmp=+chroma\npartitions=i4x4\nmotion-est=dia\nsubq=2\nme_range=16\n"
     "g=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\n"
     "qmax=51\nqdiff=4\nbf=3\nrefs=1\ndirect-pred=1\ntrellis=0\nmixed-refs=0\nweightb=1\n8x8dct=0\n"
     "fast-pskip=1\nweightp=2\n"},
    {"libx264-hq",
     "coder=1\nflags=+loop+cgop\ncmp=+chroma\npartitions=all\nmotion-est=umh\nsubq=8\nme_range=16\n"
     "g=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\nqmin=10\n"
     "qmax=51\nqdiff=4\nbf=3\nrefs=4\ndirect-pred=3\ntrellis=1\nmixed-refs=1\nweightb=1\n8x8dct=1\n"
     "fast-pskip=1\nweightp=2\n"},
    {"libx264-ipod320",
     "coder=0\nbf=0\nweightb=0\n8x8dct=0\nlevel=13\nmaxrate=768000\nbufsize=3000000\nweightp=0\n"},
    {"libx264-ipod640",
     "coder=0\nbf=0\nrefs=1\nweightb=0\n8x8dct=0\nlevel=30\nmaxrate=10000000\nbufsize=10000000\n"
     "weightp=0\n"},
    {"libx264-lossless_fast",
     "coder=1\nflags=+loop+cgop\ncmp=+chroma\npartitions=i8x8,i4x4,p8x8\nmotion-est=hex\nsubq=3\n"
     "me_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=0\nqcomp=0.6\n"
     "qmin=10\nqmax=51\nqdiff=4\nbf=0\nrefs=2\ndirect-pred=1\ntrellis=0\nmixed-refs=1\nweightb=0\n"
     "8x8dct=1\nfast-pskip=1\nweightp=1\nqp=0\n"},
    {"libx264-lossless_max",
     "coder=1\nflags=+loop+cgop\ncmp=+chroma\npartitions=all\nmotion-est=esa\nsubq=9\nme_range=32\n"
     "g=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\nqmin=10\n"
     "qmax=51\nqdiff=4\nbf=3\nrefs=16\ndirect-pred=3\ntrellis=0\nmixed-refs=1\nweightb=1\n8x8dct=1\n"
     "fast-pskip=0\nweightp=2\nqp=0\n"},
    {"libx264-lossless_medium",
     "coder=1\nflags=+loop+cgop\ncmp=+chroma\npartitions=i8x8,i4x4,p8x8,b8x8\nmotion-est=hex\nsubq=5\n"
     "me_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\n"
     "qmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=3\ndirect-pred=1\ntrellis=0\nmixed-refs=1\nweightb=1\n"
     "8x8dct=1\nfast-pskip=1\nweightp=2\nqp=0\n"},
    {"libx264-lossless_slow",
     "coder=1\nflags=+loop+cgop\ncmp=+chroma\npartitions=all\nmotion-est=umh\nsubq=6\nme_range=16\n"
     "g=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\nqmin=10\n"
     "qmax=51\nqdiff=4\nbf=3\nrefs=4\ndirect-pred=3\ntrellis=0\nmixed-refs=1\nweightb=1\n8x8dct=1\n"
     "fast-pskip=1\nweightp=2\nqp=0\n"},
    {"libx264-lossless_slower",
     "coder=1\nflags=+loop+cgop\ncmp=+chroma\npartitions=all\nmotion-est=umh\nsubq=8\nme_range=24\n"
     "g=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\nqmin=10\n"
     "qmax=51\nqdiff=4\nbf=3\nrefs=8\ndirect-pred=3\ntrellis=0\nmixed-refs=1\nweightb=1\n8x8dct=1\n"
     "fast-pskip=1\nweightp=2\nqp=0\n"},
    {"libx264-lossless_ultrafast",
     "coder=0\nflags=+loop+cgop\ncmp=+chroma\npartitions=none\nmotion-est=dia\nsubq=0\nme_range=16\n"
     "g=250\nkeyint_min=25\nsc_threshold=0\ni_qfactor=0.71\nb_strategy=0\nqcomp=0.6\nqmin=10\n"
     "qmax=51\nqdiff=4\nbf=0\nrefs=1\ndirect-pred=1\ntrellis=0\nmixed-refs=0\nweightb=0\n8x8dct=0\n"
     "fast-pskip=1\nweightp=0\nqp=0\n"},
    {"libx264-main",
     "8x8dct=0\n"},
    {"libx264-max",
     "coder=1\nflags=+loop+cgop\ncmp=+chroma\npartitions=all\nmotion-est=esa\nsubq=10\nme_range=24\n"
     "g=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\nqmin=10\n"
     "qmax=51\nqdiff=4\nbf=8\nrefs=16\ndirect-pred=3\ntrellis=2\nmixed-refs=1\nweightb=1\n8x8dct=1\n"
     "fast-pskip=0\nweightp=2\n"},
    {"libx264-medium",
     "coder=1\nflags=+loop+cgop\ncmp=+chroma\npartitions=i8x8,i4x4,p8x8,b8x8\nmotion-est=hex\nsubq=7\n"
     "me_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\n"
     "qmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=3\ndirect-pred=1\ntrellis=1\nmixed-refs=1\nweightb=1\n"
     "8x8dct=1\nfast-pskip=1\nweightp=2\n"},
    {"libx264-medium_firstpass",
     "coder=1\nflags=+loop+cgop\ncmp=+chroma\npartitions=i4x4\nmotion-est=dia\nsubq=2\nme_range=16\n"
     "g=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\n"
     "qmax=51\nqdiff=4\nbf=3\nrefs=1\ndirect-pred=1\ntrellis=0\nmixed-refs=0\nweightb=1\n8x8dct=0\n"
     "fast-pskip=1\nweightp=2\n"},
    {"libx264-normal",
     "coder=1\nflags=+loop+cgop\ncmp=+chroma\npartitions=i8x8,i4x4,p8x8,b8x8\nmotion-est=hex\nsubq=6\n"
     "me_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\n"
     "qmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=2\ndirect-pred=1\ntrellis=1\nmixed-refs=1\nweightb=1\n"
     "8x8dct=1\nfast-pskip=1\nweightp=2\n"},
    {"libx264-placebo",
     "coder=1\nflags=+loop+cgop\ncmp=+chroma\npartitions=all\nmotion-est=tesa\nsubq=11\nme_range=24\n"
     "g=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\nqmin=10\n"
     "qmax=51\nqdiff=4\nbf=16\nrefs=16\ndirect-pred=3\ntrellis=2\nmixed-refs=1\nweightb=1\n8x8dct=1\n"
     "fast-pskip=0\nweightp=2\n"},
    {"libx264-placebo_firstpass",
     "coder=1\nflags=+loop+cgop\ncmp=+chroma\npartitions=i4x4\nmotion-est=dia\nsubq=2\nme_range=24\n"
     "g=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\nqmin=10\n"
     "qmax=51\nqdiff=4\nbf=16\nrefs=1\ndirect-pred=3\ntrellis=0\nmixed-refs=0\nweightb=1\n8x8dct=0\n"
     "fast-pskip=1\nweightp=2\n"},
    {"libx264-slow",
     "coder=1\nflags=+loop+cgop\ncmp=+chroma\npartitions=i8x8,i4x4,p8x8,b8x8\nmotion-est=umh\nsubq=8\n"
     "me_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\n"
     "qmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=5\ndirect-pred=3\ntrellis=1\nmixed-refs=1\nweightb=1\n"
     "8x8dct=1\nfast-pskip=1\nweightp=2\n"},
    {"libx264-slow_firstpass",
     "coder=1\nflags=+loop+cgop\ncmp=+chroma\npartitions=i4x4\nmotion-est=dia\nsubq=2\nme_range=16\n"
     "g=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\nqmin=10\n"
     "qmax=51\nqdiff=4\nbf=3\nrefs=1\ndirect-pred=3\ntrellis=0\nmixed-refs=0\nweightb=1\n8x8dct=0\n"
     "fast-pskip=1\nweightp=2\n"},
    {"libx264-slower",
     "coder=1\nflags=+loop+cgop\ncmp=+chroma\npartitions=all\nmotion-est=umh\nsubq=9\nme_range=16\n"
     "g=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\nqmin=10\n"
     "qmax=51\nqdiff=4\nbf=3\nrefs=8\ndirect-pred=3\ntrellis=2\nmixed-refs=1\nweightb=1\n8x8dct=1\n"
     "fast-pskip=1\nweightp=2\n"},
    {"libx264-slower_firstpass",
     "coder=1\nflags=+loop+cgop\ncmp=+chroma\npartitions=i4x4\nmotion-est=dia\nsubq=2\nme_range=16\n"
     "g=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\nqmin=10\n"
     "qmax=51\nqdiff=4\nbf=3\nrefs=1\ndirect-pred=3\ntrellis=0\nmixed-refs=0\nweightb=1\n8x8dct=0\n"
     "fast-pskip=1\nweightp=2\n"},
    {"libx264-slowfirstpass",
     "coder=1\nflags=+loop+cgop\ncmp=+chroma\npartitions=all\nmotion-est=umh\nsubq=8\nme_range=16\n"
     "g=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\nqmin=10\n"
     "qmax=51\nqdiff=4\nbf=3\nrefs=1\ndirect-pred=3\ntrellis=0\nmixed-refs=1\nweightb=1\n8x8dct=1\n"
     "fast-pskip=1\nweightp=2\n"},
    {"libx264-superfast",
     "coder=1\nflags=+loop+cgop\ncmp=+chroma\npartitions=i8x8,i4x4\nmotion-est=dia\nsubq=1\n"
     "me_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\n"
     "qmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=1\ndirect-pred=1\ntrellis=0\nmixed-refs=0\nweightb=1\n"
     "8x8dct=1\nfast-pskip=1\nweightp=1\n"},
    {"libx264-superfast_firstpass",
     "coder=1\nflags=+loop+cgop\ncmp=+chroma\npartitions=i4x4\nmotion-est=dia\nsubq=1\nme_range=16\n"
     "g=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\n"
     "qmax=51\nqdiff=4\nbf=3\nrefs=1\ndirect-pred=1\ntrellis=0\nmixed-refs=0\nweightb=1\n8x8dct=0\n"
     "fast-pskip=1\nweightp=1\n"},
    {"libx264-ultrafast",
     "coder=0\nflags=+loop+cgop\ncmp=+chroma\npartitions=none\nmotion-est=dia\nsubq=0\nme_range=16\n"
     "g=250\nkeyint_min=25\nsc_threshold=0\ni_qfactor=0.71\nb_strategy=0\nqcomp=0.6\nqmin=10\n"
     "qmax=51\nqdiff=4\nbf=0\nrefs=1\ndirect-pred=1\ntrellis=0\nmixed-refs=0\nweightb=0\n8x8dct=0\n"
     "fast-pskip=1\nweightp=0\n"},
    {"libx264-ultrafast_firstpass",
     "coder=0\nflags=+loop+cgop\ncmp=+chroma\npartitions=none\nmotion-est=dia\nsubq=0\nme_range=16\n"
     "g=250\nkeyint_min=25\nsc_threshold=0\ni_qfactor=0.71\nb_strategy=0\nqcomp=0.6\nqmin=10\n"
     "qmax=51\nqdiff=4\nbf=0\nrefs=1\ndirect-pred=1\ntrellis=0\nmixed-refs=0\nweightb=0\n8x8dct=0\n"
     "fast-pskip=1\nweightp=0\n"},
    {"libx264-veryfast",
     "coder=1\nflags=+loop+cgop\ncmp=+chroma\npartitions=i8x8,i4x4,p8x8,b8x8\nmotion-est=hex\nsubq=2\n"
     "me_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\n"
     "qmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=1\ndirect-pred=1\ntrellis=0\nmixed-refs=0\nweightb=1\n"
     "8x8dct=1\nfast-pskip=1\nweightp=1\n"},
    {"libx264-veryfast_firstpass",
     "coder=1\nflags=+loop+cgop\ncmp=+chroma\npartitions=i4x4\nmotion-est=dia\nsubq=2\nme_range=16\n"
     "g=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\n"
     "qmax=51\nqdiff=4\nbf=3\nrefs=1\ndirect-pred=1\ntrellis=0\nmixed-refs=0\nweightb=1\n8x8dct=0\n"
     "fast-pskip=1\nweightp=1\n"},
    {"libx264-veryslow",
     "coder=1\nflags=+loop+cgop\ncmp=+chroma\npartitions=all\nmotion-est=umh\nsubq=10\nme_range=24\n"
     "g=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\nqmin=10\n"
     "qmax=51\nqdiff=4\nbf=8\nrefs=16\ndirect-pred=3\ntrellis=2\nmixed-refs=1\nweightb=1\n8x8dct=1\n"
     "fast-pskip=1\nweightp=2\n"},
    {"libx264-veryslow_firstpass",
     "coder=1\nflags=+loop+cgop\ncmp=+chroma\npartitions=i4x4\nmotion-est=dia\nsubq=2\nme_range=24\n"
     "g=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\nqmin=10\n"
     "qmax=51\nqdiff=4\nbf=8\nrefs=1\ndirect-pred=3\ntrellis=0\nmixed-refs=0\nweightb=1\n8x8dct=0\n"
     "fast-pskip=1\nweightp=2\n"},
    {"libx264-psp",
     "coder=1\nflags=+loop+cgop\nlevel=30\ncmp=+chroma\npartitions=i4x4,i8x8,p8x8,b8x8\n"
     "motion-est=umh\nsubq=7\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\n"
     "b_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=1\ndirect-pred=1\ntrellis=2\n"
     "b=1250000\nmaxrate=1500000\nbufsize=4000000\nbt=256000\n8x8dct=0\nweightb=0\nweightp=0\n"},
    {"libx264-ps3",
     "coder=1\nflags=+loop+cgop\nlevel=30\ncmp=+chroma\npartitions=i4x4,i8x8,p8x8,b8x8\n"
     "motion-est=umh\nsubq=7\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\n"
     "b_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=1\ndirect-pred=1\ntrellis=2\n"
     "maxrate=3500000\nbufsize=4000000\nbt=256000\n8x8dct=0\nweightb=0\nweightp=0\n"},
    {"libx264-ipod",
     "coder=0\nflags=+loop+cgop\nlevel=30\ncmp=+chroma\npartitions=i4x4,i8x8,p8x8\nmotion-est=umh\n"
     "subq=7\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\n"
     "qcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nrefs=1\ndirect-pred=1\ntrellis=2\nb=1000000\n"
     "maxrate=1250000\nbufsize=4000000\nbt=256000\nbf=0\n8x8dct=0\nweightb=0\nweightp=0\n"},
    {"libx264-mp4",
     "coder=1\nflags=+loop+cgop\nlevel=30\ncmp=+chroma\npartitions=i4x4,i8x8,p8x8,b8x8\n"
     "motion-est=umh\nsubq=7\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\n"
     "b_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=1\ndirect-pred=1\ntrellis=2\n"
     "b=1250000\nmaxrate=1500000\nbufsize=4000000\nbt=256000\n8x8dct=0\nweightb=0\nweightp=0\n"},
}};

}  // namespace reelsmith::engine
