// libFuzzer target: every input, as a file, gives a stream record and a tag, or a file error.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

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
    try {
        MP3Tools::TMpegInfo info;
        MP3Tools::GetMpegInfo(info, path);
    } catch (const MP3Tools::EFileError&) {
        // A read past the end of the file is an expected outcome for some inputs.
    }
    try {
        MP3Tools::TTagData tag;
        MP3Tools::ReadTag(tag, path);
    } catch (const MP3Tools::EFileError&) {
    }
    return 0;
}
