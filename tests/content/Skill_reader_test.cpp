// Skills: "script/skills.ini" then "script_add/skills.ini", the first skill as template,
// skill items, criticals and icons.
#include <gtest/gtest.h>

#include "content/ContentFixture.h"
#include "content/ItemType.h"
#include "content/Skill.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"

namespace {

using contenttest::reports;

class SkillTest : public contenttest::ContentFixture {
protected:
    // The default items give the template item (id 0, cost 4, weaponSet ranged) that skill items
    // copy, and an item at 9600 for a skill to collide with.
    void load(const std::string& scriptText, const std::string& addText = "",
        const std::string& itemsText = "[T|Template]\nid=0\ncost=4\nweaponSet=ranged\n[Misc|Reed]\nid=9600\n") {
        writeMod("script/items.ini", itemsText);
        if (!scriptText.empty()) writeMod("script/skills.ini", scriptText);
        if (!addText.empty()) writeMod("script_add/skills.ini", addText);
        activateMod(true);
        // Items load before skills because skills add their own item types to that table; reports
        // from the item load are cleared so each test sees only the skill reader's.
        load_items();
        reports().clear();
        InfoHandler::loadSkills();
    }
};

TEST_F(SkillTest, TheFirstSkillIsTheTemplateAndEverySkillGetsAnItem) {
    // Three skills come from one file, and the first one's keys become the defaults of the two
    // after it.
    load("[Eel Sense]\nvisibleName=Eel Sense\ndescription=Feel the water.\npicture=eel.png\nrechargeTime=30\n"
         "manaCost=2\nnoncombat=true\nactivateAnimationNumber=4,5\n"
         "[Tallow Ward]\ndescription=A candle held high.\n"
         "[Reed Walk]\nvisibleName=Reed Walk\n");
    ASSERT_EQ(skillTable.size(), 3u);
    EXPECT_EQ(skillTable[0].name, "Eel Sense");
    const Skill* ward = InfoHandler::getSkill("Tallow Ward");
    ASSERT_NE(ward, nullptr);
    EXPECT_EQ(ward->visibleName, "Eel Sense"); // from the first skill of "script/skills.ini"
    EXPECT_FLOAT_EQ(ward->rechargeTime, 30.0f);
    EXPECT_EQ(ward->picture, "eel.png");
    EXPECT_EQ(ward->activateAnimationNumber, (std::vector<int32_t>{4, 5}));
    // Tallow Ward sits at index 1, so its item number is 9500 + 1.
    EXPECT_EQ(ward->skillItem, 9501);
    EXPECT_EQ(InfoHandler::getSkill("Reed Walk")->skillItem, 9502); // not inherited: 9500 + index
    // Skill names match with case.
    EXPECT_EQ(InfoHandler::getSkill("reed walk"), nullptr);

    // The generated item is found by the number traced above.
    const ItemType* item = InfoHandler::getItemTypeIgnoringDifficulty(9501);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->id, 9501);
    EXPECT_EQ(item->name, "Tallow Ward");
    EXPECT_EQ(item->skillName, "Tallow Ward");
    EXPECT_EQ(item->visibleName, "Eel Sense");
    EXPECT_EQ(item->description, "A candle held high.");
    EXPECT_EQ(item->picture, "eel.png");
    EXPECT_TRUE(item->onlyInEditor);
    EXPECT_EQ(item->activateSound, "itemclicked");
    EXPECT_EQ(item->sectionName, "T|Template"); // every other field stays the template's
    EXPECT_EQ(item->cost, 4);
    EXPECT_EQ(item->weaponSet, "ranged");
    EXPECT_TRUE(reports().empty());
}

TEST_F(SkillTest, TakenSkillItemIdsAreReportedAndMakeNoItem) {
    // Reed Walk asks for 9600, which Reed holds, so it keeps the number but makes no item. The add
    // file's skills count from 9500 again: Added at 9500 collides with Eel Sense's item and is
    // reported, while Second takes 9501, left free because Reed Walk never used it.
    load("[Eel Sense]\n[Reed Walk]\nskillItem=9600\n", "[Added]\n[Second]\n");
    EXPECT_EQ(InfoHandler::getSkill("Reed Walk")->skillItem, 9600);
    EXPECT_EQ(InfoHandler::getItemTypeIgnoringDifficulty(9600)->name, "Reed");
    EXPECT_EQ(InfoHandler::getSkill("Added")->skillItem, 9500);
    EXPECT_EQ(InfoHandler::getItemTypeIgnoringDifficulty(9500)->skillName, "Eel Sense");
    EXPECT_EQ(InfoHandler::getItemTypeIgnoringDifficulty(9501)->skillName, "Second");
    EXPECT_EQ(reports(), (std::vector<std::string>{"Skill item number already reserved by item: 9600 Reed",
                             "Skill item number already reserved by item: 9500 Eel Sense"}));
}

TEST_F(SkillTest, CriticalsAreNeverInheritedAndAnEntryWithoutBarKeepsAnEmptyText) {
    // Each comma-separated entry is a chance, then an optional text after the first bar: "0.5|y|z"
    // keeps only "y", and "0.1" has no bar, so its text is empty.
    load("[Lunge]\ncriticals=0.25|bar x,0.5|y|z,0.1\n[Plain]\n");
    const Skill& lunge = skillTable[0];
    EXPECT_EQ(lunge.criticalChances, (std::vector<float>{0.25f, 0.5f, 0.1f}));
    EXPECT_EQ(lunge.criticalTexts, (std::vector<std::string>{"bar x", "y", ""}));
    EXPECT_TRUE(InfoHandler::getSkill("Plain")->criticalChances.empty());
    EXPECT_TRUE(InfoHandler::getSkill("Plain")->criticalTexts.empty());
}

TEST_F(SkillTest, DuplicateNamesAreLoggedOnlyAndAnEmptyFileLeavesTheBuiltInTemplate) {
    // The second [Eel Sense] section adds no skill (two stay), and the first visibleName, One, is
    // kept.
    load("[Eel Sense]\nvisibleName=One\n[Other]\n[Eel Sense]\nvisibleName=Two\n");
    EXPECT_NE(logText().find("Info Handler: ERROR: Two skills with the name Eel Sense\n"), std::string::npos);
    ASSERT_EQ(reports().size(), 1u); // only the getter's repeated-key warning reaches the modder
    EXPECT_NE(reports()[0].find("Section: Eel Sense contains multiple settings for: visibleName"), std::string::npos);
    EXPECT_EQ(skillTable.size(), 2u);
    EXPECT_EQ(skillTable[0].visibleName, "One");

    // With an empty main file, slot 0 holds a skill with an empty name and the add file's skill
    // follows at index 1; reindex makes the rewritten files visible.
    writeMod("script/skills.ini", "");
    writeMod("script_add/skills.ini", "[Added]\nvisibleName=Late\n");
    reindex();
    load_items();
    InfoHandler::loadSkills();
    ASSERT_EQ(skillTable.size(), 2u);
    EXPECT_EQ(skillTable[0].name, "");
    EXPECT_EQ(skillTable[1].name, "Added");
}

TEST_F(SkillTest, IconsAreStoreRecordsHeldOnceAndGivenBack) {
    load("[Eel Sense]\npicture=eel.png\n[Lost]\npicture=lost.png\n");
    useScriptedViewForTests(ScriptedView{});
    {
        // Icon records are held by theView, so a View is set for this block and cleared before it
        // goes out of scope.
        View view;
        theView = &view;
        writeMod("graphics/items/eel.png", "png");
        reindex();
        Skill* eel = InfoHandler::getSkill("Eel Sense");
        LoadedTexture* icon = eel->getIcon();
        ASSERT_NE(icon, nullptr);
        // A second call returns the same record without taking another reference.
        EXPECT_EQ(eel->getIcon(), icon);
        EXPECT_EQ(icon->referenceCount, 1);
        // The picture name is looked up under graphics/items, with graphics/default.png as the
        // fallback.
        EXPECT_EQ(icon->requestedPath, "graphics/items/eel.png");
        EXPECT_EQ(icon->fallbackPath, "graphics/default.png");
        eel->setPicture("eel.png"); // forgets and releases the icon
        EXPECT_EQ(icon->referenceCount, 0);

        // A missing picture still gets its record; with no default either it draws nothing
        // and is looked for again at the next draw.
        Skill* lost = InfoHandler::getSkill("Lost");
        LoadedTexture* lostIcon = lost->getIcon();
        ASSERT_NE(lostIcon, nullptr);
        EXPECT_EQ(lost->getIcon(), lostIcon);
        EXPECT_FALSE(lostIcon->getD3DTexture(false));
        EXPECT_FALSE(lostIcon->failed);
        EXPECT_EQ(lost->picture, "lost.png");
        for (Skill& skill : skillTable) skill.setPicture(skill.picture); // references back before the view goes
        EXPECT_EQ(lostIcon->referenceCount, 0);
        theView = nullptr;
    }
    // Clears the scripted view set at the start of the test.
    useScriptedViewForTests(std::nullopt);
}

} // namespace
