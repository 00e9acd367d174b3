// TagLib's audio properties of each MPEG file (length, bit rate, sample rate, channels).
// Usage: taglib_props FILE...
#include <cstdio>
#include <taglib/mpegfile.h>
#include <taglib/mpegproperties.h>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        TagLib::MPEG::File file(argv[i], true, TagLib::AudioProperties::Average);
        const TagLib::MPEG::Properties* p = file.audioProperties();
        if (p == nullptr) {
            std::printf("%s: no audio properties\n", argv[i]);
            continue;
        }
        std::printf("%s: %d ms %d kbit/s %d Hz %d channels\n", argv[i], p->lengthInMilliseconds(), p->bitrate(),
                    p->sampleRate(), p->channels());
    }
    return 0;
}
