#pragma once

// Styled text: a text with runs of attributes (font, colours, underline,
// strike-through, paragraph spacing). It is a plain value without any GUI
// type, so the redline and the reports are built and tested without an
// application object; it is turned into a QTextDocument for layout and into
// RTF by the writers.

#include <QList>
#include <QString>
#include <optional>

namespace vellumet {

// An sRGB colour, components from 0 to 1.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    static constexpr Color grey(double white, double alpha = 1) {
        return {white, white, white, alpha};
    }
    static constexpr Color black() { return {0, 0, 0, 1}; }

    friend bool operator==(const Color&, const Color&) = default;
};

struct Font {
    // The system font stands for the platform's interface font; the
    // monospaced one for its fixed-pitch companion.
    enum class Family { system, monospaced };
    enum class Weight { regular, semibold, bold };

    Family family = Family::system;
    Weight weight = Weight::regular;
    double size = 12; // points

    static constexpr Font system(double size) { return {Family::system, Weight::regular, size}; }
    static constexpr Font bold(double size) { return {Family::system, Weight::bold, size}; }
    static constexpr Font monospaced(double size, Weight weight = Weight::regular) {
        return {Family::monospaced, weight, size};
    }

    friend bool operator==(const Font&, const Font&) = default;
};

// Spacing and indent of a paragraph, in points. A paragraph takes the style
// of its first character.
struct ParagraphStyle {
    double spacingBefore = 0;
    double spacingAfter = 0;
    double indent = 0; // of every line, the first included
    // A heading: on pages it goes to the next page with the paragraph after
    // it rather than end a page alone.
    bool keepWithNext = false;

    friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

struct TextAttributes {
    std::optional<Font> font;        // absent: the default font
    std::optional<Color> foreground; // absent: the default text colour
    std::optional<Color> background; // absent: none
    bool underline = false;          // single
    bool strikethrough = false;      // single
    std::optional<ParagraphStyle> paragraph;

    friend bool operator==(const TextAttributes&, const TextAttributes&) = default;
};

// A text with its attributes. A line end is one line feed (U+000A) and ends
// a paragraph. Adjacent runs with equal attributes are merged and empty runs
// dropped, so two texts that look the same compare equal.
class StyledText {
public:
    struct Run {
        QString text;
        TextAttributes attributes;

        friend bool operator==(const Run&, const Run&) = default;
    };

    StyledText() = default;
    explicit StyledText(const QString& text, const TextAttributes& attributes = {});

    void append(const QString& text, const TextAttributes& attributes = {});
    void append(const StyledText& other);
    // Sets one paragraph style over the whole text, line ends included.
    void setParagraphStyle(const ParagraphStyle& style);

    const QList<Run>& runs() const { return runs_; }
    // The plain text.
    QString string() const;
    qsizetype length() const { return length_; }
    bool isEmpty() const { return length_ == 0; }

    friend bool operator==(const StyledText& a, const StyledText& b) { return a.runs_ == b.runs_; }

private:
    QList<Run> runs_;
    qsizetype length_ = 0;
};

} // namespace vellumet
