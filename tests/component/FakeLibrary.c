/* A shared library that has none of the media libraries' entry points: the
   loader tests put it into a LibAV folder under a real library's file name. */
int reelsmith_fake_library_marker(void) { return 42; }
