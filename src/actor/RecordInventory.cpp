// The record's inventory: the slots up to the last one that holds items or a quick-slot
// link; an empty slot is one byte. Also the bot's padding that both readers apply.
#include <cstdint>
#include <vector>

#include "actor/Actor.h"
#include "actor/RecordSections.h"
#include "engine/ByteStream.h"

namespace actorrecord {

namespace {

// The smallest slot is an empty one, stored as a single byte. fits uses this size to bound the
// stored slot count.
constexpr uint32_t kMinSlotBytes = 1;

}  // namespace

void encodeInventory(const Actor& actor, ByteStream& out) {
    // storedSlots ends one past the last slot that holds items or a link, so trailing empty
    // unlinked slots are not written. For example, the slots {empty, 3 items, empty linked to 0,
    // empty} give 3.
    int32_t storedSlots = 0;
    for (size_t i = 0; i < actor.inventory.size(); ++i) {
        const InventorySlot& slot = actor.inventory[i];
        if (slot.count > 0 || slot.linkedSlot != -1) storedSlots = static_cast<int32_t>(i) + 1;
    }
    out.writeInt32(storedSlots);
    for (int32_t i = 0; i < storedSlots; ++i) {
        const InventorySlot& slot = actor.inventory[static_cast<size_t>(i)];
        // A slot with a count of 0 or less is stored as the single byte 1 and nothing else.
        if (slot.count <= 0) {
            out.writeUInt8(1);
            continue;
        }
        // Marker 0 announces a full slot. It is followed by the type, the count, amount and value
        // as doubles, the wielded and no-drop flags, and the 16-bit link.
        out.writeUInt8(0);
        out.writeInt32(slot.itemTypeId);
        out.writeInt32(slot.count);
        out.writeDouble(slot.amount);
        out.writeDouble(slot.value);
        out.writeUInt8(slot.wielded);
        out.writeUInt8(slot.noDrop);
        out.writeInt16(slot.linkedSlot);
    }
}

void decodeInventory(RecordFieldReader& in, std::vector<InventorySlot>& slots) {
    const uint32_t count = in.u32();
    if (!in.fits(count, kMinSlotBytes)) return;
    slots.reserve(count);
    for (uint32_t i = 0; i < count && in.ok(); ++i) {
        InventorySlot slot;
        // These are the empty-slot defaults. slotIndex follows the slot's position in the record.
        slot.itemTypeId = 0;
        slot.count = 0;
        slot.amount = 0.0f;
        slot.slotIndex = static_cast<int32_t>(i);
        slot.linkedSlot = -1;
        // Only marker 0 carries data; any other byte leaves the empty defaults in place.
        if (in.u8() == 0) {
            slot.itemTypeId = in.i32();
            slot.count = in.i32();
            // The amount is stored as a double but held as a float.
            slot.amount = static_cast<float>(in.f64());
            slot.value = in.f64();
            slot.wielded = in.u8();
            slot.noDrop = in.u8();
            slot.linkedSlot = in.i16();
        }
        slots.push_back(slot);
    }
}

void padBotInventory(Actor& actor) {
    // Placeholder slots are appended until index inventoryLastSlot exists. For example, 2 slots
    // with inventoryLastSlot 4 add slots 2, 3 and 4, while a negative inventoryLastSlot adds none.
    // The 64-bit comparison keeps the unsigned size and the signed last slot comparable.
    while (static_cast<int64_t>(actor.inventory.size()) <= static_cast<int64_t>(actor.inventoryLastSlot)) {
        InventorySlot slot;
        // A placeholder has type and count -1, amount 1, value 0, no link and is not wielded.
        slot.itemTypeId = -1;
        slot.count = -1;
        slot.amount = 1.0f;
        slot.wielded = 0;
        slot.value = 0.0;
        slot.linkedSlot = -1;
        slot.slotIndex = static_cast<int32_t>(actor.inventory.size());
        actor.inventory.push_back(slot);
    }
}

}  // namespace actorrecord
