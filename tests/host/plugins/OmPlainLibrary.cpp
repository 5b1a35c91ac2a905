// A library with no module record: the loader refuses it as a plug-in.
extern "C" __attribute__((visibility("default"))) int OmPlainLibraryAnswer() { return 42; }
