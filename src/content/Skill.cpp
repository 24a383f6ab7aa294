/*
 * Loads skill definitions from every skills.ini path into skillTable and gives each skill an item
 * type of its own in itemTypes. loadSkills releases the held icons, resets the table to a built-in
 * template, then loads each file's sections in order. Each section takes its missing values from
 * whatever is in entry 0 at that moment, and the first section of the first file replaces the
 * template. Icons are loaded lazily by Skill::getIcon and are released by setPicture and on
 * reload.
 */
#include "content/Skill.h"

#include <cstdlib>

#include "content/ItemType.h"
#include "content/LoaderConventions.h"
#include "engine/GameLog.h"
#include "engine/IniFile.h"
#include "engine/TextHelpers.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"

// Entry 0 supplies defaults to later sections; getSkill searches it by name from the front.
std::vector<Skill> skillTable;

namespace {

// Drops the one reference the skill holds and clears the pointer, so a later getIcon loads the
// texture again.
void releaseIcon(Skill& skill) {
    if (skill.icon) skill.icon->release();
    skill.icon = nullptr;
}

// The skill's own item type, so the skill sits in inventory and quick slots like an item:
// a copy of the item template with the skill's names, texts and picture.
void makeSkillItem(const Skill& skill) {
    // An item type already at the skill item id keeps it. The skill item is not made, but the
    // skill itself still loads.
    if (const ItemType* taken = InfoHandler::getItemTypeIgnoringDifficulty(skill.skillItem)) {
        InfoHandler::reportDataError(
            "Skill item number already reserved by item: " + intToString(skill.skillItem) + " " + taken->name);
        return;
    }
    const ItemType* itemTemplate = InfoHandler::getItemTypeIgnoringDifficulty(0);
    // When no item template exists, a default-constructed ItemType is used.
    ItemType item = itemTemplate ? *itemTemplate : ItemType();
    item.icon = nullptr; // the template's icon reference stays with the template
    item.id = skill.skillItem;
    item.name = skill.name;
    item.visibleName = skill.visibleName;
    item.description = skill.description;
    item.skillName = skill.name;
    item.picture = skill.picture;
    item.onlyInEditor = true;
    item.activateSound = "itemclicked";
    itemTypes.store(std::move(item));
}

void loadSkillSection(IniFile& ini, const std::string& section, int index, bool firstFile) {
    // A copy is taken rather than a reference because the table can be cleared and grown further
    // down in this function.
    const Skill base = skillTable[0];
    Skill skill;
    skill.name = section;
    const IniSection fields = ini.section(section);
    skill.visibleName = fields.getString("visibleName", base.visibleName);
    skill.description = fields.getString("description", base.description);
    // A fresh skill has no icon, so setPicture only assigns the picture here.
    skill.setPicture(fields.getString("picture", base.picture));
    skill.availableCondition = fields.getString("availableCondition", base.availableCondition);
    skill.activateScript = fields.getString("activateScript", base.activateScript);
    skill.availableCondition2 = fields.getString("availableCondition2", base.availableCondition2);
    skill.rechargeTime = static_cast<float>(fields.getFloat("rechargeTime", base.rechargeTime));
    skill.manaCost = static_cast<float>(fields.getFloat("manaCost", base.manaCost));
    skill.activateAnimationNumber = fields.getIntList("activateAnimationNumber", base.activateAnimationNumber);
    skill.activateAnimationSpeed =
        static_cast<float>(fields.getFloat("activateAnimationSpeed", base.activateAnimationSpeed));
    skill.unusable = fields.getBool("unusable", base.unusable);
    skill.hideWhenRecharging = fields.getBool("hideWhenRecharging", base.hideWhenRecharging);
    skill.noncombat = fields.getBool("noncombat", base.noncombat);
    skill.conditionExplanation = fields.getString("conditionExplanation", base.conditionExplanation);
    skill.conditionExplanation2 = fields.getString("conditionExplanation2", base.conditionExplanation2);
    // Not inherited: 9500 plus the section's index in its own file.
    skill.skillItem = fields.getLong("skillItem", 9500 + index);

    makeSkillItem(skill);

    // "chance|text" entries; criticals are never inherited. An entry without "|" keeps an
    // empty text.
    for (const std::string& entry : fields.getStringList("criticals", {})) {
        std::vector<std::string> pieces;
        splitString(pieces, entry, "|");
        skill.criticalChances.push_back(pieces.empty() ? 0.0f : static_cast<float>(std::atof(pieces[0].c_str())));
        skill.criticalTexts.push_back(pieces.size() > 1 ? pieces[1] : std::string());
    }

    // The first skill of "script/skills.ini" takes the built-in template's place and gives
    // every later section its missing values.
    if (firstFile && index == 0) skillTable.clear();
    // After the clear above, this push makes the first section entry 0, the source of defaults for
    // every later section.
    skillTable.push_back(std::move(skill));
}

} // namespace

// Releases the old icon so the next getIcon loads the new picture.
void Skill::setPicture(const std::string& newPicture) {
    picture = newPicture;
    releaseIcon(*this);
}

// A cached icon is returned as it is. On a miss, lookForTexture is asked for the file with
// "graphics/default.png" as fallback. A null result is not cached, so every call tries again and
// logs again.
LoadedTexture* Skill::getIcon() {
    if (icon) return icon;
    if (!theView) return nullptr; // nothing can load (or show) a texture without the view
    icon = theView->lookForTexture("graphics/items/" + picture, false, "graphics/default.png");
    if (!icon) getGameLog().writeText("ERROR: Skill could not load image " + picture + "\n");
    return icon;
}

namespace InfoHandler {

void loadSkills() {
    // The table owns one icon reference per skill, so each one is released before its entry is
    // discarded.
    for (Skill& skill : skillTable) releaseIcon(skill);
    skillTable.clear();
    skillTable.push_back(Skill());

    const std::vector<std::string> paths = definitionFilePaths("skills.ini");
    for (size_t file = 0; file < paths.size(); ++file) {
        IniFile ini = openDefinitionFile(paths[file]);
        const std::vector<std::string> sections = ini.getSections();
        for (const std::string& section : sections) {
            // Two or more visibleName values in one section mean two skills with that name were
            // merged. This is only logged, and the section loads once.
            if (ini.getAllValues(section, "visibleName").size() >= 2)
                getGameLog().writeText("Info Handler: ERROR: Two skills with the name " + section + "\n");
        }
        for (size_t i = 0; i < sections.size(); ++i)
            loadSkillSection(ini, sections[i], static_cast<int>(i), file == 0);
        ini.close();
    }
}

// Linear scan with the first match winning; the pointer is valid only until the next loadSkills
// clears the table.
Skill* getSkill(const std::string& name) {
    for (Skill& skill : skillTable) {
        if (skill.name == name) return &skill;
    }
    return nullptr;
}

} // namespace InfoHandler
