// The program's own INI file reader and writer: the whole file held as lines, saved after every change.
#pragma once

#include "TextOps.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class TIniFile32 {
  public:
    explicit TIniFile32(const std::string& fileName);
    ~TIniFile32() = default;
    TIniFile32(const TIniFile32&) = delete;
    TIniFile32& operator=(const TIniFile32&) = delete;

    void ReadSections(std::vector<std::string>* strings) const;
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    int32_t ReadInteger(const std::string& section, const std::string& key, int32_t defaultValue) const;
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int32_t value);
    void EraseSection(const std::string& section);
    // The line of the header that `section` finds (the first one equal to "[section]" in any letter case),
    // -1 when none does: reads, writes and erases of that name all go there.
    long FindSection(const std::string& section) const;

    const std::string FileName;
    const std::vector<std::string>& GetLines() const { return Lines; }

    // Line parsing and file output, kept apart so that tests and fuzzers reach them without a file.
    static std::vector<std::string> ParseLines(const std::string& bytes);
    static std::string JoinLines(const std::vector<std::string>& lines);

  private:
    std::vector<std::string> Lines;

    void Save() const;
    // Rewrites the file itself, for when no file can be made beside it.
    void WriteInPlace(const std::string& target, const std::string& bytes) const;
};
