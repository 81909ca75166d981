/*
 * Tests saving and loading VantoSettings through the process-wide UserDefaults store, which the
 * fixture points at a file in a fresh temporary directory before each test. Tests plant raw JSON
 * text under the settings key, call load(), and check both the returned value and whether the
 * stored text changed. Unreadable documents give defaults and stay stored, documents below schema
 * 4 are migrated and written back, and clamping alone writes nothing. save() must refuse values
 * that cannot be encoded, and it must keep an unreadable document beside the file before replacing
 * it.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Configuration/VantoSettings.h"
#include "SettingsLimits.h"
#include "Utilities/UserDefaults.h"
#include "support/DebugLogCapture.h"
#include "support/TemporaryDirectory.h"

namespace vanto {
namespace {

using testing::readFile;

using nlohmann::json;
// The key under which save() writes and load() reads in these tests. Using it directly lets a test
// plant text the encoder would never produce.
constexpr const char* kKey = "com.vanto.settings.v1";

class SettingsPersistenceTests : public ::testing::Test {
protected:
    // The store file lives in this test's own temporary directory, so each test starts with
    // nothing stored.
    void SetUp() override { UserDefaults::standard().setFilePath(dir_ / "defaults.json"); }

    /// The stored document of a default settings value, to be edited by a test.
    static json defaultDocument() { return json::parse(*VantoSettings{}.encoded()); }

    static void store(const json& document) { UserDefaults::standard().setData(kKey, document.dump()); }
    static std::optional<std::string> storedText() { return UserDefaults::standard().data(kKey); }
    // value() throws when nothing is stored, which fails the test rather than parsing nothing.
    static json storedDocument() { return json::parse(storedText().value()); }

    /// The default settings with the given bindings (binding identifiers differ between default values).
    static VantoSettings defaultsWith(std::vector<GestureBinding> bindings) {
        // Binding identifiers are fresh for every default value, so tests compare a loaded value
        // against defaults that carry the loaded bindings.
        VantoSettings settings;
        settings.bindings = std::move(bindings);
        return settings;
    }

    testing::TemporaryDirectory dir_;
};

// With no key stored, load() returns defaults without creating the key.
TEST_F(SettingsPersistenceTests, NothingStoredGivesDefaultsAndWritesNothing) {
    const VantoSettings loaded = VantoSettings::load();
    EXPECT_EQ(loaded, defaultsWith(loaded.bindings));
    EXPECT_EQ(loaded.bindings.size(), 15u);
    EXPECT_FALSE(UserDefaults::standard().contains(kKey));
}

// A schema 4 document saved by save() must load back equal and leave the stored text
// byte-identical, so no migration or rewrite happens.
TEST_F(SettingsPersistenceTests, RoundTripKeepsEveryFieldAndSchema4IsNotRewritten) {
    VantoSettings settings;
    settings.isTrackingEnabled = true;
    settings.selectedProfileKind = ProfileKind::custom;
    settings.trackingMode = TrackingMode::directPointer;
    settings.cursorSensitivity = 2.5;
    settings.pointer.style = CustomPointerStyle::crosshair;
    settings.pointer.theme = PointerTheme::obsidian;
    settings.pointer.showMotionTrail = true;
    settings.dragDelayMs = 999;
    settings.swipeVelocityThreshold = 2.5;  // above the old migration mark, allowed by the editors
    settings.bindings[8].action = GestureAction::missionControl;
    settings.bindings[0].cooldownMs = 12;
    settings.save();
    const std::string written = storedText().value();

    EXPECT_EQ(VantoSettings::load(), settings);
    // Loading a current document writes nothing back.
    EXPECT_EQ(storedText(), written);

    // Compact text; keys are the field names, enumerations their titles.
    const json document = json::parse(written);
    EXPECT_EQ(written, document.dump());
    // One key per field: the 30 fields of VantoSettings, with pointer nested as a single object.
    EXPECT_EQ(document.size(), 30u);
    EXPECT_EQ(document["trackingMode"], "Direct Pointer (Absolute)");
    EXPECT_EQ(document["pointer"]["style"], "Precision Crosshair");
    EXPECT_EQ(document["bindings"][8]["action"], "Mission Control");
    // Millisecond fields are written as JSON integers, not floating-point numbers.
    EXPECT_TRUE(document["dragDelayMs"].is_number_integer());
    EXPECT_EQ(document["schemaVersion"], 4);

    settings.schemaVersion.reset();
    // A value with no schema version omits the key entirely instead of writing null.
    EXPECT_FALSE(json::parse(*settings.encoded()).contains("schemaVersion"));
}

TEST_F(SettingsPersistenceTests, UnreadableDocumentsGiveDefaultsAndStayStored) {
    // Every case below must load as defaults and leave its text stored untouched.
    std::vector<std::pair<std::string, std::string>> cases = {
        {"garbage", "\x01\xff not json {"},
        {"empty", ""},
        {"array", "[]"},
        {"number", "4"},
        {"truncated", defaultDocument().dump().substr(0, 100)},
    };
    const auto edited = [](auto edit) {
        json document = defaultDocument();
        edit(document);
        return document.dump();
    };
    const json defaults = defaultDocument();
    // Each field, missing or null, makes the whole document unreadable. schemaVersion is skipped
    // because a missing version instead marks an older document for migration.
    for (const auto& [key, value] : defaults.items()) {
        if (key == "schemaVersion") continue;
        cases.emplace_back("missing " + key, edited([&](json& d) { d.erase(key); }));
        cases.emplace_back("null " + key, edited([&](json& d) { d[key] = nullptr; }));
    }
    // The reader is strict about types: booleans and numbers never stand in for each other,
    // numbers are not read from strings, and integer fields reject fractions and values beyond
    // their range. Enumerations accept only their exact titles, and a nested object or array of
    // the wrong shape fails the whole document.
    const std::vector<std::pair<std::string, std::function<void(json&)>>> edits = {
        {"boolean as number", [](json& d) { d["cursorSensitivity"] = true; }},
        {"number as boolean", [](json& d) { d["isPaused"] = 0; }},
        {"string as number", [](json& d) { d["scrollSpeed"] = "1.0"; }},
        {"fraction as integer", [](json& d) { d["dragDelayMs"] = 250.5; }},
        {"integer out of range", [](json& d) { d["swipeCooldownMs"] = 1e12; }},
        {"huge integer", [](json& d) { d["doubleClickWindowMs"] = 9223372036854775807LL; }},
        {"schema version as string", [](json& d) { d["schemaVersion"] = "4"; }},
        {"case name as action", [](json& d) { d["bindings"][3]["action"] = "none"; }},
        {"case name as style", [](json& d) { d["pointer"]["style"] = "crosshair"; }},
        {"lowercase profile", [](json& d) { d["selectedProfileKind"] = "balanced"; }},
        {"unknown tracking mode", [](json& d) { d["trackingMode"] = "Trackpad"; }},
        {"unknown theme", [](json& d) { d["pointer"]["theme"] = "Midnight"; }},
        {"unknown category", [](json& d) { d["bindings"][0]["category"] = "Cursor"; }},
        {"pointer key missing", [](json& d) { d["pointer"].erase("opacity"); }},
        {"pointer not an object", [](json& d) { d["pointer"] = "Vision Pro Ring"; }},
        {"bindings not an array", [](json& d) { d["bindings"] = d["bindings"][0]; }},
        {"binding key missing", [](json& d) { d["bindings"][14].erase("id"); }},
        {"binding not an object", [](json& d) { d["bindings"][2] = 7; }},
        {"binding id as number", [](json& d) { d["bindings"][2]["id"] = 7; }},
        {"binding flag as number", [](json& d) { d["bindings"][2]["isEnabled"] = 1; }},
    };
    for (const auto& [name, edit] : edits) cases.emplace_back(name, edited(edit));

    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        UserDefaults::standard().setData(kKey, text);
        const VantoSettings loaded = VantoSettings::load();
        EXPECT_EQ(loaded, defaultsWith(loaded.bindings));
        // load() never overwrites an unreadable document, so the user's text is still there
        // afterwards.
        EXPECT_EQ(storedText(), text);
    }

    // A stored value that is not a byte string at all.
    UserDefaults::standard().set(kKey, 42);
    const VantoSettings loaded = VantoSettings::load();
    EXPECT_EQ(loaded, defaultsWith(loaded.bindings));
    // That value is left in place as well.
    EXPECT_EQ(UserDefaults::standard().value(kKey), json(42));
}

// Loading leaves an unreadable document on disk. The first save copies the whole store file to
// unreadableCopyPath() and logs one line before writing.
TEST_F(SettingsPersistenceTests, AnUnreadableDocumentIsKeptBesideTheFileBeforeTheFirstSaveReplacesIt) {
    testing::DebugLogCapture log;
    auto& defaults = UserDefaults::standard();
    json typo = defaultDocument();
    typo["trackingMode"] = "Trackpad";  // one wrong title makes the whole document unreadable
    store(typo);
    // The file contents before any load, compared byte for byte with the copy later.
    const std::string file = readFile(defaults.filePath());

    // "Trackpad" is not a title, so the whole document falls back to defaults, whose tracking mode
    // is trackpad.
    EXPECT_EQ(VantoSettings::load().trackingMode, TrackingMode::trackpad);
    EXPECT_EQ(readFile(defaults.filePath()), file) << "loading leaves the document alone";
    EXPECT_FALSE(std::filesystem::exists(defaults.unreadableCopyPath()));

    VantoSettings edited;
    edited.cursorSensitivity = 2;
    edited.save();
    // The copy holds the file exactly as it was before the save.
    EXPECT_EQ(readFile(defaults.unreadableCopyPath()), file);
    EXPECT_EQ(VantoSettings::load().cursorSensitivity, 2);
    // Exactly one log line, naming the copy's path.
    EXPECT_EQ(log.takeLines(), std::vector<std::string>{"Preferences: the unreadable settings document was kept as " +
                                                        defaults.unreadableCopyPath().string() +
                                                        " before it was replaced"});

    // A readable document is replaced without a copy.
    std::filesystem::remove(defaults.unreadableCopyPath());
    // The stored document is readable now, so this save makes no copy.
    edited.save();
    EXPECT_FALSE(std::filesystem::exists(defaults.unreadableCopyPath()));
}

// Keys the reader does not know are ignored at the top level, in pointer and in bindings. An
// integer is accepted where a floating-point number is expected.
TEST_F(SettingsPersistenceTests, ReaderIgnoresUnknownKeysAndTakesIntegersForNumbers) {
    json document = defaultDocument();
    document["futureSetting"] = {{"nested", true}};
    document["pointer"]["glow"] = 3;
    document["bindings"][0]["note"] = "x";
    document["cursorSensitivity"] = 2;
    store(document);
    const VantoSettings loaded = VantoSettings::load();
    EXPECT_EQ(loaded.cursorSensitivity, 2.0);
    // The stored identifier survives, which shows the document was read rather than replaced by
    // defaults.
    EXPECT_EQ(loaded.bindings[0].id, document["bindings"][0]["id"]);
}

struct MigrationCase {
    std::string name;
    std::optional<json> schemaVersion;  // absent: key removed
    std::string kind;
    double pinch, swipe;
    double expectedPinch, expectedSwipe;
    // Whether load() must write the migrated document back to the store.
    bool rewritten;
};

TEST_F(SettingsPersistenceTests, ThresholdMigrationByStoredSchemaVersion) {
    // Below schema 4 (absent, null, negative, 0 or 3), a preset kind takes its preset's pinch and
    // swipe values, so Balanced gives 0.32 and 0.55. Custom keeps its pinch and caps swipe at
    // 0.65: 0.7 and 3.0 become 0.65, while 0.5 stays. Schema 4 and above keep the stored values.
    const std::vector<MigrationCase> cases = {
        {"unmarked balanced", std::nullopt, "Balanced", 0.2, 0.5, 0.32, 0.55, true},
        {"unmarked precision", std::nullopt, "Precision", 0.2, 0.5, 0.28, 0.75, true},
        {"schema 3 fast", json(3), "Fast", 0.2, 0.5, 0.35, 0.45, true},
        {"schema 0 presentation", json(0), "Presentation", 0.2, 0.5, 0.3, 0.65, true},
        {"negative schema", json(-2), "Balanced", 0.2, 0.5, 0.32, 0.55, true},
        {"null schema", json(nullptr), "Balanced", 0.2, 0.5, 0.32, 0.55, true},
        {"custom capped", std::nullopt, "Custom", 0.2, 0.7, 0.2, 0.65, true},
        {"custom below cap", std::nullopt, "Custom", 0.2, 0.5, 0.2, 0.5, true},
        {"custom far above", json(2), "Custom", 0.45, 3.0, 0.45, 0.65, true},
        // Schema 4 and later keep the user's thresholds, above the old 0.8 mark too.
        {"schema 4 swipe 0.9", json(4), "Balanced", 0.2, 0.9, 0.2, 0.9, false},
        {"schema 4 swipe 2.5", json(4), "Fast", 0.45, 2.5, 0.45, 2.5, false},
        {"schema 4 swipe 0.8", json(4), "Precision", 0.2, 0.8, 0.2, 0.8, false},
        {"schema 5", json(5), "Balanced", 0.2, 0.81, 0.2, 0.81, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json document = defaultDocument();
        if (c.schemaVersion) document["schemaVersion"] = *c.schemaVersion;
        else document.erase("schemaVersion");
        document["selectedProfileKind"] = c.kind;
        document["pinchThreshold"] = c.pinch;
        document["swipeVelocityThreshold"] = c.swipe;
        store(document);

        const VantoSettings loaded = VantoSettings::load();
        EXPECT_EQ(loaded.pinchThreshold, c.expectedPinch);
        EXPECT_EQ(loaded.swipeVelocityThreshold, c.expectedSwipe);
        EXPECT_EQ(loaded.selectedProfileKind, profileKindFromString(c.kind));
        // A migrated value carries schema 4. An unmigrated one keeps the stored version, such as
        // 5.
        EXPECT_EQ(loaded.schemaVersion, c.rewritten ? 4 : c.schemaVersion->get<int>());
        if (c.rewritten) {
            // The write-back holds the migrated value itself.
            EXPECT_EQ(VantoSettings::decode(storedText().value()), loaded);
        } else {
            // An unmigrated document stays byte-identical in the store.
            EXPECT_EQ(storedText(), document.dump());
        }
        // Loading again is stable: nothing more is reset.
        EXPECT_EQ(VantoSettings::load(), loaded);
    }
}

// At schema 4, bindings are not migrated. Changed swipe actions and a list shortened to 14 entries
// load as stored, and nothing is written back.
TEST_F(SettingsPersistenceTests, SchemaFourKeepsUserSwipeBindingsAndShortLists) {
    json document = defaultDocument();
    document["bindings"][8]["action"] = "Mission Control";  // three-finger left
    document["bindings"][11]["action"] = "Previous Application";
    document["bindings"].erase(13);
    store(document);
    const VantoSettings loaded = VantoSettings::load();
    EXPECT_EQ(loaded.bindings.size(), 14u);
    EXPECT_EQ(loaded.bindings[8].action, GestureAction::missionControl);
    EXPECT_EQ(loaded.bindings[11].action, GestureAction::previousApplication);
    EXPECT_EQ(storedText(), document.dump());
}

TEST_F(SettingsPersistenceTests, MigrationRebuildsTheBindingsInFactoryOrder) {
    const auto factory = VantoSettings::defaultBindings();
    // Looks up the factory binding for a type. The result is dereferenced unchecked, which holds
    // because the factory list has every type.
    const auto at = [&](GestureType type) {
        return *std::find_if(factory.begin(), factory.end(), [&](const auto& b) { return b.gestureType == type; });
    };

    VantoSettings old;
    old.schemaVersion = 3;
    // Stored in another order, with user choices, a duplicate, a wrong category and a missing kind.
    old.bindings = {at(GestureType::openPalmsPause), at(GestureType::indexPointing),
                    at(GestureType::threeFingerSwipeUp), at(GestureType::threeFingerSwipeLeft),
                    at(GestureType::fourFingerSwipeRight), at(GestureType::thumbIndexPinch),
                    at(GestureType::thumbIndexPinch), at(GestureType::twoFingerScroll)};
    old.bindings[1].action = GestureAction::none;                 // index pointing: restored
    old.bindings[2].action = GestureAction::toggleAppSwitcher;    // up swipe: kept
    old.bindings[3].action = GestureAction::missionControl;       // left swipe: reset
    old.bindings[3].isEnabled = false;                            // ... switched off stays off
    old.bindings[4].action = GestureAction::nextApplication;      // four-finger right: reset
    old.bindings[5].action = GestureAction::rightClick;
    old.bindings[6].id = "SECOND";                                // duplicate: the last one wins
    old.bindings[6].cooldownMs = 40;
    old.bindings[7].action = GestureAction::none;                 // other kinds keep "No Action"
    old.bindings[7].category = GestureCategory::safety;           // category: the factory one

    VantoSettings migrated = old;
    migrated.migrateIfNeeded();
    ASSERT_EQ(migrated.bindings.size(), 15u);
    EXPECT_EQ(migrated.schemaVersion, 4);
    // Migration rebuilds the list in factory order with factory categories, whatever the stored
    // order and categories were.
    for (std::size_t i = 0; i < 15; ++i) {
        EXPECT_EQ(migrated.bindings[i].gestureType, factory[i].gestureType) << i;
        EXPECT_EQ(migrated.bindings[i].category, factory[i].category) << i;
    }
    const auto find = [&](GestureType type) {
        return *std::find_if(migrated.bindings.begin(), migrated.bindings.end(),
                             [&](const auto& b) { return b.gestureType == type; });
    };
    // "No Action" on index pointing is restored to its factory action, and the stored identifier
    // is kept.
    EXPECT_EQ(find(GestureType::indexPointing).action, GestureAction::moveCursor);
    EXPECT_EQ(find(GestureType::indexPointing).id, at(GestureType::indexPointing).id);
    EXPECT_EQ(find(GestureType::threeFingerSwipeUp).action, GestureAction::toggleAppSwitcher);
    // The left swipe's action is reset to the factory one, but the user's disabled flag is kept.
    EXPECT_EQ(find(GestureType::threeFingerSwipeLeft).action, GestureAction::nextSpace);
    EXPECT_FALSE(find(GestureType::threeFingerSwipeLeft).isEnabled);
    EXPECT_EQ(find(GestureType::fourFingerSwipeRight).action, GestureAction::previousSpace);
    // Of the two thumb-index pinch entries, the later one supplies the identifier and cooldown.
    EXPECT_EQ(find(GestureType::thumbIndexPinch).id, "SECOND");
    EXPECT_EQ(find(GestureType::thumbIndexPinch).cooldownMs, 40);
    EXPECT_EQ(find(GestureType::twoFingerScroll).action, GestureAction::none);
    EXPECT_EQ(find(GestureType::twoFingerScroll).category, GestureCategory::scrolling);
    // Kinds that were not stored come fresh from the factory list.
    const GestureBinding added = find(GestureType::doublePinch);
    EXPECT_EQ(added.action, GestureAction::doubleClick);
    EXPECT_TRUE(added.isEnabled);
    EXPECT_EQ(added.cooldownMs, 300);
    // Missing kinds come from a newly generated factory list, so their identifiers differ from
    // those in factory.
    EXPECT_NE(added.id, at(GestureType::doublePinch).id);

    // An empty list becomes the whole factory list; a current value is left alone.
    VantoSettings empty;
    empty.schemaVersion.reset();
    empty.bindings.clear();
    // With no schema version and no bindings, migration fills in all 15 factory bindings.
    empty.migrateIfNeeded();
    EXPECT_EQ(empty.bindings.size(), 15u);
    VantoSettings current = old;
    current.schemaVersion = 4;
    const VantoSettings before = current;
    // At schema 4, migrateIfNeeded changes nothing, even with 8 bindings and a duplicate.
    current.migrateIfNeeded();
    EXPECT_EQ(current, before);
}

TEST_F(SettingsPersistenceTests, LoadClampsEveryFieldAtItsLimits) {
    struct Row {
        const char* field;
        json stored;
        json expected;
    };
    // Each value outside its range is clamped to the nearest bound, and a value exactly on a bound
    // is kept. For example, dragDelayMs 50 becomes 100 and doubleClickWindowMs 150 stays 150.
    const std::vector<Row> rows = {
        {"cursorSensitivity", 0.1, 0.2},      {"cursorSensitivity", 4.5, 4.0},
        {"cursorSensitivity", 4.0, 4.0},      {"smoothingMinCutoff", 0.0, 0.1},
        {"smoothingMinCutoff", 6, 5.0},       {"smoothingBeta", 0.0, 0.0001},
        {"smoothingBeta", 0.2, 0.1},          {"deadZoneRadius", -1, 0.0},
        {"deadZoneRadius", 0.06, 0.05},       {"activeRegionY", -0.1, 0.0},
        {"activeRegionWidth", 0.1, 0.3},      {"dragDelayMs", 50, 100},
        {"dragDelayMs", 1001, 1000},          {"doubleClickWindowMs", 150, 150},
        {"doubleClickWindowMs", 900, 800},    {"scrollSpeed", 0.1, 0.2},
        {"scrollSpeed", 1e300, 4.0},          {"swipeVelocityThreshold", 0.2, 0.3},
        {"swipeVelocityThreshold", 5, 4.0},   {"swipeCooldownMs", 2000, 1500},
        {"swipeCooldownMs", -5, 150},         {"pinchThreshold", 0.1, 0.15},
        {"pinchThreshold", 0.6, 0.5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.field) + " " + row.stored.dump());
        json document = defaultDocument();
        document[row.field] = row.stored;
        store(document);
        // The loaded value is compared through its encoded JSON, so the expected bounds compare as
        // stored JSON numbers.
        const json loaded = json::parse(*VantoSettings::load().encoded());
        EXPECT_EQ(loaded[row.field], row.expected);
        EXPECT_EQ(storedText(), document.dump());  // clamping alone writes nothing back
    }

    struct Region {
        double x, width, expectedX, expectedWidth;
    };
    // The origin is clamped to 0–0.5 first, then the size to 0.3 up to 1 minus the origin. So
    // {0.6, 0.7} gives 0.5 and 0.5, {0.2, 0.9} gives a size of 0.8, and {0, 1} is kept. The y and
    // height fields follow the same rule.
    for (const Region& r : std::vector<Region>{{0.6, 0.7, 0.5, 0.5}, {0.2, 0.9, 0.2, 0.8}, {0.0, 1.0, 0.0, 1.0}}) {
        VantoSettings settings;
        settings.activeRegionX = settings.activeRegionY = r.x;
        settings.activeRegionWidth = settings.activeRegionHeight = r.width;
        settings.sanitize();
        EXPECT_EQ(settings.activeRegionX, r.expectedX);
        EXPECT_EQ(settings.activeRegionWidth, r.expectedWidth);
        EXPECT_EQ(settings.activeRegionY, r.expectedX);
        EXPECT_EQ(settings.activeRegionHeight, r.expectedWidth);
    }

    // Pointer size and opacity are clamped on load, as PointerSettings::sanitize does.
    json document = defaultDocument();
    document["pointer"]["size"] = 12;
    document["pointer"]["opacity"] = 1.5;
    store(document);
    const VantoSettings loaded = VantoSettings::load();
    EXPECT_EQ(loaded.pointer.size, 16);
    EXPECT_EQ(loaded.pointer.opacity, 1);
}

// Fields can hold any number, and save() writes them as they are. Only load() clamps: 9 becomes
// 4.0 and 5 becomes 100.
TEST_F(SettingsPersistenceTests, MemberwiseValuesKeepOutOfRangeNumbersUntilLoaded) {
    VantoSettings settings;
    settings.cursorSensitivity = 9;
    settings.dragDelayMs = 5;
    settings.save();
    const json document = storedDocument();
    EXPECT_EQ(document["cursorSensitivity"], 9.0);
    const VantoSettings loaded = VantoSettings::load();
    EXPECT_EQ(loaded.cursorSensitivity, 4.0);
    EXPECT_EQ(loaded.dragDelayMs, 100);
}

TEST_F(SettingsPersistenceTests, UnencodableValueIsNeverWrittenAndNothingIsLost) {
    VantoSettings good;
    good.scrollSpeed = 2.0;
    good.save();
    const std::string before = storedText().value();

    // NaN and infinity make encoded() return nullopt, so save() writes nothing and the earlier
    // document stays.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        VantoSettings broken = good;
        broken.cursorSensitivity = bad;
        EXPECT_EQ(broken.encoded(), std::nullopt);
        broken.save();
        EXPECT_EQ(storedText(), before);

        broken = good;
        // Negating gives NaN or -inf, neither of which can be encoded.
        broken.pointer.opacity = -bad;
        broken.save();
        EXPECT_EQ(storedText(), before);
    }
    VantoSettings badText = good;
    // A binding id made of bytes that are not valid UTF-8 also fails to encode.
    badText.bindings[0].id = "\xff\xfe";
    badText.save();
    EXPECT_EQ(storedText(), before);

    // After every refused save, the last good document still loads.
    EXPECT_EQ(VantoSettings::load(), good);
}

}  // namespace
}  // namespace vanto
