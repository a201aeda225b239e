#pragma once
// The in-memory INI object: the file is read whole by the constructor, every read and write works on
// memory, and UpdateFile rewrites the file whole. Texts are UTF-8.
//
// Reading: lines are trimmed; empty lines and ";" comments are skipped; "[name]" opens a section;
// lines before the first section are dropped; "key = value" is held as key and value, each trimmed;
// a line without "=" is kept whole and matches no key. Section and key names match without regard to
// (ASCII) case. A byte-order mark selects UTF-8, UTF-16 LE or UTF-16 BE, and the file is written back
// in that encoding with its mark; without a mark the file is UTF-8 and is written without one.
// Writing: each section as "[name]", its lines, one empty line; every line ends with CR LF.
//
// Values are held exactly as written through WriteString. A value that a line could not carry as it
// is goes into double quotes, with CR, LF, the quote and the backslash escaped inside them:
//
//     value as set          line in the file
//     /tmp/a b/             k=/tmp/a b/                 (most values: unchanged)
//     " lead"  "trail "     k=" lead"  k="trail "       (blanks or control characters at an end)
//     a<CR><LF>[S]          k="a\r\n[S]"                (a line break: never another key or section)
//     "x" (with quotes)     k="\"x\""                   (a value that would read as quoted)
//     C:\dir                k=C:\dir                    (backslashes outside quotes stay as they are)
//
// Reading unquotes a trimmed value that begins and ends with a quote when its inside holds no other
// escape and no bare quote; any other value (an old hand-written "a\q" included) is taken as it stands.
#include <string>
#include <vector>

enum class TIniEncoding { Ansi, UTF8, UTF16LE, UTF16BE };

class TMemIniFile {
public:
    // Reads the file when it exists (a missing file is an empty store).
    // Raises EFOpenError "Cannot open file "%s". %s" when it exists but cannot be read.
    explicit TMemIniFile(const std::string& fileName);

    // The value after "=" (possibly empty), or def when the section or the key is absent.
    std::string ReadString(const std::string& section, const std::string& ident, const std::string& def) const;
    // Replaces the value in place, or appends the key to its section (a new section goes at the end).
    void WriteString(const std::string& section, const std::string& ident, const std::string& value);
    // def when absent or not an integer; "0x"/"0X" texts of three or more characters are hexadecimal.
    int ReadInteger(const std::string& section, const std::string& ident, int def) const;
    void WriteInteger(const std::string& section, const std::string& ident, int value);

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& ident) const;

    // Rewrites the whole file: the content goes to a new file beside it, which replaces the old one only
    // when it was written completely, so a failed write leaves the old file as it was. Raises
    // EFCreateError "Cannot create file "%s". %s"; memory is unchanged.
    void UpdateFile() const;

    // The file's content as UpdateFile writes it, before encoding (lines joined by CR LF).
    std::string GetText() const;

    const std::string& FileName() const { return fileName_; }
    TIniEncoding Encoding() const { return encoding_; }

private:
    struct Line {
        std::string key;  // the whole line when !isPair
        std::string value;
        bool isPair = false;
    };
    struct Section {
        std::string name;
        std::vector<Line> lines;
    };

    const Section* FindSection(const std::string& name) const;
    Section* FindSection(const std::string& name);
    static const Line* FindKey(const Section& s, const std::string& ident);
    void Parse(const std::string& text);

    std::string fileName_;
    TIniEncoding encoding_ = TIniEncoding::Ansi;
    std::vector<Section> sections_;
};
