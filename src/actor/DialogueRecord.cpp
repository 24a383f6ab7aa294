/*
 * Writes and reads an actor's dialogue nodes. SerializeDialogue writes a 16-bit node count, then
 * for each node its fixed fields, its text, its reply ids and its map scripts through
 * SerializeMapScript. decodeDialogue reads the same order into a separate vector.
 * unserializeDialogue moves that vector into actor.dialogue only when the reader is still ok and
 * otherwise rewinds the stream, so a damaged stream leaves the actor's dialogue untouched.
 */
#include "actor/DialogueRecord.h"

#include <utility>

#include "actor/Actor.h"
#include "actor/MapScriptRecord.h"
#include "actor/ProfilerSection.h"
#include "actor/RecordCoding.h"
#include "engine/ByteStream.h"

using namespace actorrecord;

namespace {
// Smallest node: id, three flags, two doubles, one flag and the last number, plus four bytes
// counted for the text and one byte each for the reply and script counts: 30 bytes, used to reject
// node counts the stream cannot hold.
constexpr uint32_t kMinNodeBytes = 2 + 3 + 8 + 8 + 1 + 4 + 4 + 1 + 1;
}  // namespace

void SerializeDialogue(ByteStream& out, const Actor& actor) {
    actorprofile::Section section(kSectionSerializeDialogue);
    // The loop writes exactly the capped count, so the reader's count always matches the nodes
    // that follow.
    const uint32_t count = storedCount(actor.dialogue.size(), 65535, "dialogue nodes", actor.id);
    out.writeUInt16(static_cast<uint16_t>(count));
    for (uint32_t n = 0; n < count; ++n) {
        const DialogueNode& node = actor.dialogue[n];
        out.writeUInt16(static_cast<uint16_t>(node.id));
        out.writeUInt8(node.firstFlag);
        out.writeUInt8(node.editorFlag);
        out.writeUInt8(node.secondFlag);
        out.writeDouble(node.editorValueA);
        out.writeDouble(node.editorValueB);
        out.writeUInt8(node.thirdFlag);
        out.writeInt32(node.lastNumber);
        writeLimitedText(out, node.text, textLimit(kDialogueTextBuffer), "dialogue text", actor.id);
        // Reply and script counts are 8-bit fields, so each is capped at 255.
        const uint32_t replies = storedCount(node.replyIds.size(), 255, "dialogue replies", actor.id);
        out.writeUInt8(static_cast<uint8_t>(replies));
        for (uint32_t r = 0; r < replies; ++r) out.writeUInt16(static_cast<uint16_t>(node.replyIds[r]));
        const uint32_t scripts = storedCount(node.scripts.size(), 255, "dialogue scripts", actor.id);
        out.writeUInt8(static_cast<uint8_t>(scripts));
        for (uint32_t s = 0; s < scripts; ++s) SerializeMapScript(out, node.scripts[s], actor.id);
    }
}

void actorrecord::decodeDialogue(RecordFieldReader& in, std::vector<DialogueNode>& nodes) {
    // Cleared first, so the output never mixes with nodes from a previous decode.
    nodes.clear();
    const uint16_t count = in.u16();
    if (!in.fits(count, kMinNodeBytes)) return;
    nodes.reserve(count);
    for (uint32_t n = 0; n < count && in.ok(); ++n) {
        DialogueNode node;
        node.id = in.u16();
        node.firstFlag = in.u8();
        node.editorFlag = in.u8();
        node.secondFlag = in.u8();
        node.editorValueA = in.f64();
        node.editorValueB = in.f64();
        node.thirdFlag = in.u8();
        node.lastNumber = in.i32();
        node.text = in.text(kDialogueTextBuffer);
        const uint8_t replies = in.u8();
        // Each reply id takes two bytes; a count that does not fit ends decoding before the node
        // is added.
        if (!in.fits(replies, 2)) return;
        node.replyIds.reserve(replies);
        for (uint32_t r = 0; r < replies && in.ok(); ++r) node.replyIds.push_back(in.u16());
        const uint8_t scripts = in.u8();
        // A node whose scripts fail the size check is not pushed; the reader's state tells the
        // caller.
        if (!in.fits(scripts, kMinMapScriptBytes)) return;
        node.scripts.reserve(scripts);
        for (uint32_t s = 0; s < scripts && in.ok(); ++s) {
            MapScript script;
            decodeMapScript(in, script);
            node.scripts.push_back(std::move(script));
        }
        nodes.push_back(std::move(node));
    }
}

bool unserializeDialogue(Actor& actor, ByteStream& in) {
    const int32_t start = in.readPosition();
    // Decoding goes into a local vector so actor.dialogue changes only on success.
    RecordFieldReader reader(in);
    std::vector<DialogueNode> decoded;
    decodeDialogue(reader, decoded);
    if (!reader.ok()) {
        in.setReadPosition(start);
        return false;
    }
    actor.dialogue = std::move(decoded);
    return true;
}
