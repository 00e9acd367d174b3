// The same ID3v1 read and write through TagLib, for comparison:
//   taglib_tag read FILE...    prints each file's ID3v1 fields, one line per file
//   taglib_tag write FILE...   sets the ID3v1 title to "X" (adding a tag where there is none)
// Audio properties are not read, and only the ID3v1 tag is saved, so TagLib does no more than
// the other tools. A failing file is named on standard error and the exit status is 1.
#include <taglib/id3v1tag.h>
#include <taglib/mpegfile.h>

#include <cstdio>
#include <cstring>

namespace {

bool ReadOne(const char* path) {
    TagLib::MPEG::File file(path, /*readProperties=*/false);
    if (!file.isValid()) return false;
    const TagLib::ID3v1::Tag* tag = file.ID3v1Tag(/*create=*/false);
    if (tag == nullptr || !file.hasID3v1Tag()) {
        std::printf("%s\t(no ID3v1 tag)\n", path);
        return true;
    }
    std::printf("%s\t%s\t%s\t%s\t%u\t%s\t%u\t%s\n", path, tag->title().toCString(true),
                tag->artist().toCString(true), tag->album().toCString(true), tag->year(),
                tag->comment().toCString(true), tag->track(), tag->genre().toCString(true));
    return true;
}

bool WriteOne(const char* path) {
    TagLib::MPEG::File file(path, /*readProperties=*/false);
    if (!file.isValid() || file.readOnly()) return false;
    file.ID3v1Tag(/*create=*/true)->setTitle("X");
    return file.save(TagLib::MPEG::File::ID3v1, TagLib::File::StripNone, TagLib::ID3v2::v4,
                     TagLib::File::DoNotDuplicate);
}

}  // namespace

int main(int argc, char** argv) {
    const bool writing = argc >= 2 && std::strcmp(argv[1], "write") == 0;
    if (argc < 2 || (!writing && std::strcmp(argv[1], "read") != 0)) {
        std::fprintf(stderr, "usage: taglib_tag read|write FILE...\n");
        return 2;
    }
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        if (!(writing ? WriteOne(argv[i]) : ReadOne(argv[i]))) {
            std::fprintf(stderr, "%s: cannot be %s\n", argv[i], writing ? "written" : "read");
            status = 1;
        }
    }
    return status;
}
