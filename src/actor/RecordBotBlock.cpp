// The bot's block of the record: race and looks, the brain, dialogue and sides, stun,
// poison, removed parts, harmless actors, skills, the conversation log and the ammunition
// chosen per weapon.
#include <string>
#include <utility>
#include <vector>

#include "actor/Actor.h"
#include "actor/DialogueRecord.h"
#include "actor/RecordSections.h"
#include "combat/Brain.h"
#include "engine/ByteStream.h"

namespace actorrecord {

namespace {

// Only the newest 1000 conversation-log entries are written; older ones are dropped when the
// record is saved.
constexpr int32_t kConversationLogKept = 1000;
// The least stored size of one skill, for the count check: 4 bytes counted for the name, 8 for the
// cooldown and 1 flag byte (the learned byte exists only from version 170).
constexpr uint32_t kMinSkillBytes = 4 + 8 + 1;
// The least stored size of one log entry: 4 bytes counted for each of its two texts and 1 flag
// byte.
constexpr uint32_t kMinLogEntryBytes = 4 + 4 + 1;

// The order of the lists must match decodeBotLists, which reads them back field by field with no
// markers between them.
void encodeBotLists(const Actor& actor, ByteStream& out) {
    // Only as many poison entries as the returned count are written, so the stored count and the
    // entries that follow always agree.
    const uint32_t poisons = writeCount8(out, actor.poisonEntries, "poison entries", actor.id);
    for (uint32_t i = 0; i < poisons; ++i) {
        const PoisonEntry& entry = actor.poisonEntries[i];
        out.writeInt32(entry.sourceId);
        out.writeFloat(entry.damagePerSecond);
        out.writeFloat(entry.secondsLeft);
    }
    // Removed body parts and harmless actors get a plain 32-bit count with no cap.
    for (const std::vector<int32_t>* list : {&actor.removedBodyParts, &actor.harmlessActors}) {
        out.writeInt32(static_cast<int32_t>(list->size()));
        for (int32_t value : *list) out.writeInt32(value);
    }
    // Skills are capped at 65535 so the count fits its 16-bit field; the rest are logged and left
    // out.
    const uint32_t skills = storedCount(actor.skills.size(), 65535, "skills", actor.id);
    out.writeUInt16(static_cast<uint16_t>(skills));
    for (uint32_t i = 0; i < skills; ++i) {
        const ActorSkill& skill = actor.skills[i];
        writeRecordText(out, skill.name, "skill name", actor);
        out.writeDouble(skill.cooldown);
        out.writeUInt8(skill.fromRace);
        out.writeUInt8(skill.learned);
    }
    const size_t logSize = actor.conversationLog.size();
    // Keeps the newest entries: with 1500 entries firstEntry is 500 and entries 500..1499 are
    // written, so the count never exceeds 1000 and fits 16 bits.
    const size_t firstEntry = logSize > kConversationLogKept ? logSize - kConversationLogKept : 0;
    out.writeUInt16(static_cast<uint16_t>(logSize - firstEntry));
    for (size_t i = firstEntry; i < logSize; ++i) {
        const ConversationLogEntry& entry = actor.conversationLog[i];
        writeRecordText(out, entry.text, "conversation text", actor);
        writeRecordText(out, entry.speakerName, "conversation speaker", actor);
        out.writeUInt8(entry.lineFlag);
        out.writeUInt8(entry.conversationEnd);
    }
    // The pairs follow the container's own iteration order; applyBotBlock rebuilds it by weapon,
    // so that order carries no meaning.
    out.writeInt32(static_cast<int32_t>(actor.selectedAmmo.size()));
    for (const auto& [weapon, ammo] : actor.selectedAmmo) {
        out.writeInt32(weapon);
        out.writeInt32(ammo);
    }
}

// Reads the skills and then the conversation log into b; once a read fails the loops stop and the
// caller sees the failed reader.
void decodeSkillsAndLog(RecordFieldReader& in, uint16_t v, BotValues& b) {
    const uint16_t skills = in.u16();
    // The count is checked against the bytes left before reserve, so a damaged count fails the
    // block instead of allocating up to 65535 entries.
    if (!in.fits(skills, kMinSkillBytes)) return;
    b.skills.reserve(skills);
    for (uint32_t i = 0; i < skills && in.ok(); ++i) {
        ActorSkill skill;
        skill.name = in.text(kRecordTextBuffer);
        skill.cooldown = in.f64();
        // Availability is not stored: every loaded skill starts unavailable with a recheck time of
        // 0.
        skill.unavailable = 1;
        skill.recheckTime = 0.0;
        skill.fromRace = in.u8();
        // Records before version 170 have no learned byte; their skills all count as learned.
        skill.learned = v >= 170 ? in.u8() : 1;
        b.skills.push_back(std::move(skill));
    }

    const uint16_t entries = in.u16();
    if (!in.fits(entries, kMinLogEntryBytes)) return;
    b.conversationLog.reserve(entries);
    for (uint32_t i = 0; i < entries && in.ok(); ++i) {
        ConversationLogEntry entry;
        entry.text = in.text(kRecordTextBuffer);
        entry.speakerName = in.text(kRecordTextBuffer);
        entry.lineFlag = in.u8();
        // The line value is not stored and always loads as 0.
        entry.lineValue = 0.0f;
        // The conversation-end byte exists from version 168; older entries load with 0.
        entry.conversationEnd = v >= 168 ? in.u8() : 0;
        b.conversationLog.push_back(std::move(entry));
    }
}

// Mirrors encodeBotLists; each count is checked with fits before its loop, and each loop also
// stops as soon as a read fails.
void decodeBotLists(RecordFieldReader& in, uint16_t v, BotValues& b) {
    const uint8_t poisons = in.u8();
    // 12 bytes per poison entry: the source id and two floats.
    if (!in.fits(poisons, 12)) return;
    for (uint32_t i = 0; i < poisons && in.ok(); ++i) {
        PoisonEntry entry;
        entry.sourceId = in.i32();
        entry.damagePerSecond = in.f32();
        entry.secondsLeft = in.f32();
        b.poisonEntries.push_back(entry);
    }
    for (std::vector<int32_t>* list : {&b.removedBodyParts, &b.harmlessActors}) {
        const uint32_t count = in.u32();
        // 4 bytes per stored id; a failure here returns before the second list or anything after
        // it is read.
        if (!in.fits(count, 4)) return;
        list->reserve(count);
        for (uint32_t i = 0; i < count && in.ok(); ++i) list->push_back(in.i32());
    }
    decodeSkillsAndLog(in, v, b);
    // When the skills or the log failed, the ammo pairs are not read.
    if (!in.ok()) return;
    // Ammo pairs exist only from version 169; older records load with no selected ammo.
    if (v >= 169) {
        const uint32_t pairs = in.u32();
        if (!in.fits(pairs, 8)) return;
        b.selectedAmmo.reserve(pairs);
        for (uint32_t i = 0; i < pairs && in.ok(); ++i) {
            const int32_t weapon = in.i32();
            const int32_t ammo = in.i32();
            b.selectedAmmo.emplace_back(weapon, ammo);
        }
    }
}

}  // namespace

// The field order must match decodeBotBlock; some stored forms differ from the actor's types, such
// as the stun time written as a double and read back as a float, and the side relations written as
// floats.
void encodeBotBlock(const Actor& actor, ByteStream& out) {
    out.writeUInt8(static_cast<uint8_t>(actor.autoDifficulty));
    writeRecordText(out, actor.relationGroup, "relation group", actor);
    writeRecordText(out, actor.footStepImageLeft, "left footstep image", actor);
    writeRecordText(out, actor.footStepImageRight, "right footstep image", actor);
    writeRecordText(out, actor.portrait, "portrait", actor);
    out.writeInt32(actor.raceId);
    out.writeUInt8(actor.aiAwake);
    out.writeUInt8(actor.invulnerable);
    if (actor.aiBrain) {
        Brain::save(out, *actor.aiBrain);
    } else {
        Brain blank(nullptr);  // a bot always has one; the block must be there
        Brain::save(out, blank);
    }
    SerializeDialogue(out, actor);
    out.writeUInt8(actor.side);
    // Trailing relations that isZero accepts are not stored: for {0.5, 0, -1, 0} relations becomes
    // 3 and three floats are written.
    size_t relations = 0;
    for (size_t i = 0; i < actor.sideRelations.size(); ++i)
        if (!isZero(actor.sideRelations[i])) relations = i + 1;
    const uint32_t storedRelations = storedCount(relations, 255, "side relations", actor.id);
    out.writeUInt8(static_cast<uint8_t>(storedRelations));
    for (uint32_t i = 0; i < storedRelations; ++i) out.writeFloat(static_cast<float>(actor.sideRelations[i]));
    out.writeDouble(actor.stunTime);
    out.writeUInt8(actor.talkDisabled);
    out.writeFloat(actor.speedBoostFactor);
    out.writeFloat(actor.speedBoostTime);
    encodeBotLists(actor, out);
}

// Decodes into b only; nothing touches the actor until applyBotBlock. After a failed read every
// later field gives 0 or an empty text, so the reader is checked once at the end.
void decodeBotBlock(RecordFieldReader& in, const RecordContext& c, BotValues& b) {
    b.autoDifficulty = in.i8();
    b.relationGroup = in.text(kRecordTextBuffer);
    b.footStepImageLeft = in.text(kRecordTextBuffer);
    b.footStepImageRight = in.text(kRecordTextBuffer);
    b.portrait = in.text(kRecordTextBuffer);
    b.raceId = in.i32();
    b.aiAwake = in.u8();
    b.invulnerable = in.u8();
    // The brain block reads the stream directly, so it runs only while the reader still holds, and
    // its failure fails the reader so every later field reads as 0.
    if (in.ok() && !decodeBrainBlock(in.stream(), c.version, b.brain)) in.fail();
    decodeDialogue(in, b.dialogue);
    b.side = in.u8();
    const uint8_t relations = in.u8();
    // 4 bytes per relation float; there are at most 255 because the count is one byte.
    if (!in.fits(relations, 4)) return;
    for (uint32_t i = 0; i < relations && in.ok(); ++i) b.sideRelations.push_back(in.f32());
    b.stunTime = static_cast<float>(in.f64());
    b.talkDisabled = in.u8();
    b.speedBoostFactor = in.f32();
    b.speedBoostTime = in.f32();
    decodeBotLists(in, c.version, b);
}

// Copies every decoded value onto the actor; a bot without a brain gets one before the brain block
// is applied to it.
void applyBotBlock(Actor& actor, const BotValues& b) {
    actor.autoDifficulty = b.autoDifficulty;
    actor.relationGroup = b.relationGroup;
    actor.footStepImageLeft = b.footStepImageLeft;
    actor.footStepImageRight = b.footStepImageRight;
    actor.portrait = b.portrait;
    actor.raceId = b.raceId;
    actor.aiAwake = b.aiAwake;
    actor.invulnerable = b.invulnerable;
    if (!actor.aiBrain) actor.aiBrain = new Brain(&actor);
    applyBrainBlock(*actor.aiBrain, b.brain);
    actor.dialogue = b.dialogue;
    actor.side = b.side;
    actor.sideRelations = b.sideRelations;
    padBotInventory(actor);
    actor.stunTime = b.stunTime;
    actor.talkDisabled = b.talkDisabled;
    actor.speedBoostFactor = b.speedBoostFactor;
    actor.speedBoostTime = b.speedBoostTime;
    actor.poisonEntries = b.poisonEntries;
    // Cleared first so only the record's parts remain; each id goes through addRemovedBodyPart
    // rather than a plain copy of the list.
    actor.removedBodyParts.clear();
    for (int32_t partId : b.removedBodyParts) actor.addRemovedBodyPart(partId);
    actor.harmlessActors = b.harmlessActors;
    actor.skills = b.skills;
    actor.conversationLog = b.conversationLog;
    // Rebuilt from the pairs; a weapon stored twice keeps the ammo of its later pair.
    actor.selectedAmmo.clear();
    for (const auto& [weapon, ammo] : b.selectedAmmo) actor.selectedAmmo[weapon] = ammo;
}

}  // namespace actorrecord
