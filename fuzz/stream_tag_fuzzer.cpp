// libFuzzer target: every input, as a file, gives a stream record and a tag, or a file
// error; the stream record and error are those of the plain model of the analysis. Its
// ID3v2 tag is read too, and mapped to ID3v1 texts, which must fit their fields.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "MpegModel.h"
#include "analysis/Id3v2.h"
#include "analysis/MP3Tools.h"

namespace {

// One temporary file per process, rewritten for each input.
const std::string& InputPath() {
    static const std::string path = [] {
        char name[] = "/tmp/tagvane-fuzz-XXXXXX";
        int fd = ::mkstemp(name);
        if (fd < 0) {
            std::perror("mkstemp");
            std::abort();
        }
        ::close(fd);
        std::atexit([] { ::unlink(InputPath().c_str()); });
        return std::string(name);
    }();
    return path;
}

void WriteInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(InputPath().c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::perror("writing the fuzz input");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WriteInput(data, size);
    const std::string& path = InputPath();
    // A read past the end of the file is an expected outcome for some inputs; the outcome
    // holds the error code.
    const std::string outcome = MpegModel::Outcome(MP3Tools::GetMpegInfo, path);
    const std::string expected = MpegModel::Outcome(MpegModel::GetMpegInfo, path);
    if (outcome != expected) {
        std::fprintf(stderr, "GetMpegInfo:\n%s\nthe model:\n%s\n", outcome.c_str(), expected.c_str());
        std::abort();
    }
    try {
        MP3Tools::TTagData tag;
        MP3Tools::ReadTag(tag, path);
    } catch (const MP3Tools::EFileError&) {
    }
    MP3Tools::TTagData id3v1;
    MP3Tools::TId3v2Tag id3v2;
    MP3Tools::ReadTagsIfFile(id3v1, id3v2, path);  // a file that is there: nothing may raise
    const MP3Tools::TTagData values = MP3Tools::Id3v2AsId3v1(id3v2, Text::kLatin1);
    MP3Tools::DifferingFields(id3v1, values);
    const bool readable = id3v2.State == MP3Tools::TId3v2State::Readable;
    const bool fits = (values.Year.empty() || values.Year.size() == 4) &&
                      (values.Track.empty() || (id3v2.Track >= 1 && id3v2.Track <= 255)) &&
                      (readable || (values.Title.empty() && values.Genre.empty())) &&
                      (!readable || !values.Genre.empty()) &&
                      (values.Track.empty() || values.Comment.size() <= 28);
    if (!fits || (id3v2.State != MP3Tools::TId3v2State::None && (id3v2.Version < 2 || id3v2.Version > 4))) {
        std::fprintf(stderr, "ID3v2 values out of their fields: version %d, year '%s', track '%s'\n", id3v2.Version,
                     values.Year.c_str(), values.Track.c_str());
        std::abort();
    }
    return 0;
}
