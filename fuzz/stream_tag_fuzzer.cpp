// libFuzzer target: every input, as a file, gives a stream record and a tag, or a file
// error; the stream record and error are those of the plain model of the analysis.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "MpegModel.h"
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
    return 0;
}
