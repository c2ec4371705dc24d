// The timeline picture: well-formed XML, one bar per tone where it plays on
// a pitch axis that holds every tone, rows on their own time scale, waveform
// bands only where there is sample data, names made safe, labels apart.
#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "timeline_svg.h"

namespace {

struct element {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string text;  // character data directly inside
};

struct parse_state {
    std::vector<element> elements;
    std::vector<size_t> open;
};

// Parses `svg` with expat; fails the test when it is not well-formed XML.
std::vector<element> parse_svg(const std::string& svg) {
    parse_state state;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            auto& s = *static_cast<parse_state*>(data);
            element e{name, {}, {}};
            for (size_t i = 0; attributes[i]; i += 2) e.attributes[attributes[i]] = attributes[i + 1];
            s.open.push_back(s.elements.size());
            s.elements.push_back(e);
        },
        [](void* data, const XML_Char*) { static_cast<parse_state*>(data)->open.pop_back(); });
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
        auto& s = *static_cast<parse_state*>(data);
        if (!s.open.empty()) s.elements[s.open.back()].text.append(text, length);
    });
    const bool ok = XML_Parse(parser, svg.data(), static_cast<int>(svg.size()), 1) == XML_STATUS_OK;
    EXPECT_TRUE(ok) << XML_ErrorString(XML_GetErrorCode(parser)) << " at line " << XML_GetCurrentLineNumber(parser);
    XML_ParserFree(parser);
    return state.elements;
}

std::string draw(const std::vector<phrase_timeline>& phrases) {
    std::vector<size_t> indexes;
    for (size_t i = 0; i < phrases.size(); ++i) indexes.push_back(i + 3);
    FILE* file = std::tmpfile();
    EXPECT_TRUE(write_timeline_svg(file, phrases, indexes));
    std::string text(static_cast<size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    EXPECT_EQ(std::fread(text.data(), 1, text.size(), file), text.size());
    std::fclose(file);
    return text;
}

std::vector<const element*> of_class(const std::vector<element>& elements, const std::string& name) {
    std::vector<const element*> found;
    for (const element& e : elements) {
        auto c = e.attributes.find("class");
        if (c != e.attributes.end() && c->second == name) found.push_back(&e);
    }
    return found;
}

TEST(CueplayTimeline, EachToneIsOneBarAtItsTimeAndPitch) {
    const uint8_t words[4] = {0x0E, 0x40, 0x0E, 0xC0};
    phrase_timeline timeline;
    preview_player player;
    preview_begin(player, timeline, "intro()");
    preview_setduration(player, 250);
    preview_playtone(player, 1802);  // A4 from 0 s
    preview_playtone(player, 0);     // a rest
    preview_setvolume(player, 5);
    preview_playtone(player, 3604);  // A5 from 0.5 s, a third of the opacity
    preview_mute(player, true);
    preview_playtone(player, 1802);  // muted: no bar
    preview_mute(player, false);
    preview_pcm(player, words, 2);   // a waveform from 1 s
    const std::vector<element> svg = parse_svg(draw({timeline}));
    ASSERT_FALSE(svg.empty());
    EXPECT_EQ(svg[0].name, "svg");
    const auto tones = of_class(svg, "tone");
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_EQ(tones[0]->attributes.at("fill-opacity"), "1.000");
    EXPECT_EQ(tones[1]->attributes.at("fill-opacity"), "0.333");
    // The second bar starts at 0.5 s of the phrase's 1.00025 s, about halfway;
    // bars end a little early and both are equally long.
    const double x0 = std::stod(tones[0]->attributes.at("x")), width = std::stod(tones[0]->attributes.at("width"));
    EXPECT_NEAR(std::stod(tones[1]->attributes.at("x")) - x0, 1000 * 0.5 / 1.00025, 0.02);
    EXPECT_NEAR(width, 250, 3);
    EXPECT_LT(width, 250);
    EXPECT_NEAR(std::stod(tones[1]->attributes.at("width")), width, 0.02);
    // An octave higher is higher in the picture.
    EXPECT_GT(std::stod(tones[0]->attributes.at("y")), std::stod(tones[1]->attributes.at("y")));
    auto title = [&](size_t i) { return svg[static_cast<size_t>(tones[i] - svg.data()) + 1]; };
    EXPECT_EQ(title(0).text, "A4 439.9 Hz (tone 1802), volume 15, at 0.000 s for 0.250 s");
    EXPECT_EQ(title(1).text, "A5 879.9 Hz (tone 3604), volume 5, at 0.500 s for 0.250 s");
    EXPECT_EQ(of_class(svg, "samples").size(), 1u);
    const auto names = of_class(svg, "name");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0]->text, "3: intro() (1.000 s)");
}

TEST(CueplayTimeline, NamesAreMadeSafeForXml) {
    const std::string long_name(300, 'x');
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a<b>&\"c\"'d'", "a<b>&\"c\"'d'"},
        {"tab\tline\nbell\x07 del\x7f", "tab?line?bell? del?"},
        {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},                            // UTF-8 kept
        {"bad\xFF \xC3 \xE0\x80\x80 \xED\xA0\x80 \xF4\x90\x80\x80", "bad? ? ??? ??? ????"},  // not UTF-8
        {long_name, std::string(100, 'x') + "..."},
    };
    for (const auto& [name, shown] : cases) {
        phrase_timeline timeline;
        timeline.name = name;
        const std::vector<element> svg = parse_svg(draw({timeline}));
        const auto names = of_class(svg, "name");
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0]->text, "3: " + shown + " (0.000 s)");
    }
}

TEST(CueplayTimeline, TimeLabelsStayApartForShortAndLongPhrases) {
    // A few notes, and a three-minute import of 1440 eighth notes.
    for (uint32_t count : {3u, 1440u}) {
        phrase_timeline timeline;
        preview_player player;
        preview_begin(player, timeline, "song()");
        preview_setduration(player, 125);
        for (uint32_t i = 0; i < count; ++i) preview_playtone(player, static_cast<uint16_t>(400 + i % 40 * 100));
        const std::vector<element> svg = parse_svg(draw({timeline, timeline}));
        EXPECT_EQ(of_class(svg, "tone").size(), 2 * count);
        const auto labels = of_class(svg, "time");
        ASSERT_GE(labels.size(), 8u);
        for (size_t i = 1; i < labels.size() / 2; ++i)
            EXPECT_GE(std::stod(labels[i]->attributes.at("x")) - std::stod(labels[i - 1]->attributes.at("x")), 80);
        EXPECT_EQ(labels.back()->text, count == 3 ? "0.35 s" : "180 s");
    }
}

// The numeric attribute `name` of each element.
std::vector<double> numbers(const std::vector<const element*>& elements, const char* name) {
    std::vector<double> values;
    for (const element* e : elements) values.push_back(std::stod(e->attributes.at(name)));
    return values;
}

TEST(CueplayTimeline, EveryToneHasItsOwnHeightOnTheAxisLowTonesIncluded) {
    // 4.9 Hz, 36.6 Hz, C2, and A4 next to the tone one above it.
    const uint16_t played[] = {20, 150, 268, 1802, 1803};
    phrase_timeline timeline;
    preview_player player;
    preview_begin(player, timeline, "low()");
    preview_setduration(player, 100);
    for (uint16_t tone : played) preview_playtone(player, tone);
    const std::vector<element> svg = parse_svg(draw({timeline}));
    const std::vector<double> ys = numbers(of_class(svg, "tone"), "y");
    ASSERT_EQ(ys.size(), 5u);
    for (size_t i = 1; i < ys.size(); ++i) EXPECT_LT(ys[i], ys[i - 1]) << "tone " << played[i];
    // Every bar lies between the axis's lowest and highest line.
    std::vector<double> lines = numbers(of_class(svg, "grid"), "y1");
    for (double y : numbers(of_class(svg, "semitone"), "y1")) lines.push_back(y);
    const auto [top, bottom] = std::minmax_element(lines.begin(), lines.end());
    const double height = std::stod(of_class(svg, "tone")[0]->attributes.at("height"));
    for (double y : ys) {
        EXPECT_GE(y, *top);
        EXPECT_LE(y + height, *bottom);
    }
    // The axis names the octaves down there: C-1 (8.2 Hz) and C1 (32.7 Hz).
    std::vector<std::string> notes;
    for (const element* e : of_class(svg, "note")) notes.push_back(e->text);
    EXPECT_NE(std::find(notes.begin(), notes.end(), "C-1"), notes.end());
    EXPECT_NE(std::find(notes.begin(), notes.end(), "C1"), notes.end());
}

TEST(CueplayTimeline, RepeatedNotesOfOnePitchShowApart) {
    phrase_timeline timeline;
    preview_player player;
    preview_begin(player, timeline, "repeat()");
    preview_setduration(player, 10);
    for (int i = 0; i < 200; ++i) preview_playtone(player, 1802);  // 5 px each
    const std::vector<element> svg = parse_svg(draw({timeline}));
    const auto tones = of_class(svg, "tone");
    ASSERT_EQ(tones.size(), 200u);
    const std::vector<double> xs = numbers(tones, "x"), widths = numbers(tones, "width");
    for (size_t i = 1; i < xs.size(); ++i) EXPECT_GE(xs[i] - (xs[i - 1] + widths[i - 1]), 1.0);
}

TEST(CueplayTimeline, EachRowHasItsOwnTimeScaleAndABandOnlyForSamples) {
    const uint8_t words[4] = {0x0E, 0x40, 0x0E, 0xC0};
    phrase_timeline long_tune, short_tune, voice;
    preview_player player;
    preview_begin(player, long_tune, "long()");
    preview_setduration(player, 4000);
    preview_playtone(player, 1802);
    preview_begin(player, short_tune, "short()");
    preview_setduration(player, 40);
    preview_playtone(player, 1802);
    preview_begin(player, voice, "voice()");
    preview_pcm(player, words, 2);
    const std::vector<element> svg = parse_svg(draw({long_tune, short_tune, voice}));
    // Both tunes fill the width.
    const auto tones = of_class(svg, "tone");
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_NEAR(std::stod(tones[0]->attributes.at("width")), std::stod(tones[1]->attributes.at("width")), 0.02);
    EXPECT_GT(std::stod(tones[1]->attributes.at("width")), 990);
    // One band, for the voice, and no pitch axis in its row: every C line lies above the band.
    const auto bands = of_class(svg, "band");
    ASSERT_EQ(bands.size(), 1u);
    const double band_y = std::stod(bands[0]->attributes.at("y"));
    EXPECT_GT(band_y, std::stod(of_class(svg, "name")[2]->attributes.at("y")));
    for (double y : numbers(of_class(svg, "semitone"), "y1")) EXPECT_LT(y, band_y);
}

}  // namespace
