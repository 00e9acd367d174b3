// The same fields through TagLib: both tags of each file, one line per file.
//   taglib_id3v2 FILE...
// Audio properties are not read. A failing file is named on standard error; exit status 1.
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <cstdio>

int main(int argc, char** argv) {
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        TagLib::MPEG::File file(argv[i], /*readProperties=*/false);
        if (!file.isValid()) {
            std::fprintf(stderr, "taglib_id3v2: %s: cannot read\n", argv[i]);
            status = 1;
            continue;
        }
        auto show = [&](const TagLib::Tag* tag, const char* which) {
            std::printf("%s\t%s\t%s\t%s\t%s\t%u\t%s\t%u\t%s\n", argv[i], which, tag->title().toCString(true),
                        tag->artist().toCString(true), tag->album().toCString(true), tag->year(),
                        tag->comment().toCString(true), tag->track(), tag->genre().toCString(true));
        };
        if (file.hasID3v1Tag()) {
            show(file.ID3v1Tag(), "ID3v1");
        }
        if (file.hasID3v2Tag()) {
            show(file.ID3v2Tag(), "ID3v2");
        }
    }
    return status;
}
