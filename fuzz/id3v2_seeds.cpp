// Writes the ID3v2 layouts of the tests (every version, encoding, flag and damage) into a
// folder, as seeds of the fuzzer: id3v2_seeds FOLDER
#include <cstdio>
#include <string>

#include "Id3v2Fixtures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: id3v2_seeds FOLDER\n", stderr);
        return 2;
    }
    for (const auto& [name, bytes] : Id3v2Fixtures::Layouts()) {
        const std::string path = std::string(argv[1]) + "/seed-id3v2-" + name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
            std::fclose(file) != 0) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
