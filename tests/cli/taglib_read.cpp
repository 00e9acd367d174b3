// TagLib's reading of a file's ID3v2 tag, for the tests of updating it: prints
//   valid 0|1
//   version N
//   frames N
//   ID<TAB>text     for each frame, in order (TagLib's own rendering of its text)
#include <cstdio>

#include <taglib/id3v2frame.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: taglib_read FILE\n");
        return 2;
    }
    TagLib::MPEG::File file(argv[1], false);
    TagLib::ID3v2::Tag* tag = file.isValid() ? file.ID3v2Tag(false) : nullptr;
    std::printf("valid %d\n", tag != nullptr ? 1 : 0);
    if (tag == nullptr) {
        return 0;
    }
    std::printf("version %u\n", tag->header()->majorVersion());
    const TagLib::ID3v2::FrameList& frames = tag->frameList();
    std::printf("frames %u\n", frames.size());
    for (const TagLib::ID3v2::Frame* frame : frames) {
        const TagLib::ByteVector id = frame->frameID();
        std::printf("%.*s\t%s\n", static_cast<int>(id.size()), id.data(), frame->toString().toCString(true));
    }
    return 0;
}
