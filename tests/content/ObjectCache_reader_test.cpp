// The object-file and model caches: one entry per path however its separators are
// written, the object file's length field (a damaged file is refused), the OBJ reading
// rules with their reading errors, device buffers released through the view, and the
// preload of the load sequence (the mod's file wins; a file only the mod has waits).
#include <gtest/gtest.h>

#include <optional>

#include "content/AssetCaches.h"
#include "content/ContentFixture.h"
#include "content/LoadInfo.h"
#include "content/ObjectCache.h"
#include "platform/DirectXErrors.h"
#include "engine/Profiler.h"
#include "graphics/View.h"
#include "support/TempFolder.h"

namespace {

using contenttest::reports;

// Builds an object file as the cache reads it: a four-byte little-endian length field, then the
// raw bytes. The field need not match the bytes. For example, objectFile(3, "abc") gives 03 00 00
// 00 then "abc", and objectFile(6, "abcde") is one byte short.
std::string objectFile(uint32_t length, const std::string& bytes) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return out + bytes;
}

// Each test starts from empty caches and an own mod, so reports reach the collected list. Only the
// device-buffer test opens a view.
class ObjectCacheTest : public contenttest::ContentFixture {
protected:
    void SetUp() override {
        ContentFixture::SetUp();
        clearAssetCaches();
        activateMod(true); // reports reach the modder
    }
    // The caches are cleared while the view still exists, because model buffers are released
    // through the device they were made on; the view goes only after that.
    void TearDown() override {
        clearAssetCaches();
        theView = nullptr;
        view_.reset();
        useScriptedViewForTests(std::nullopt);
        ContentFixture::TearDown();
    }
    void openView() {
        useScriptedViewForTests(ScriptedView());
        view_.emplace();
        theView = &*view_;
        // The view hooks its own error box; the reports are collected here instead.
        errorhooks::setErrorBoxHandler([](const std::string& message) { reports().push_back(message); });
    }
    // Writes the OBJ text into the mod and reads it.
    PreloadedModel* readModel(const std::string& text, const std::string& name = "models/m.obj") {
        // The reindex lets the content lookup find a newly written path; a path already known is
        // read again without one, as the mended-file cases show.
        writeMod(name, text);
        reindex();
        return getPreloadedModelFile(name, true);
    }

    std::optional<View> view_;
};

TEST_F(ObjectCacheTest, APathIsReadOnceWhicheverSeparatorsItUses) {
    writeMod("objects/fen/hut.ob2", objectFile(3, "abc"));
    writeMod("models/fen/post.obj", "v 0 0 0\nvt 0 0\nf 1/1 1/1 1/1\n");
    reindex();
    // A backslash path finds the file, and the entry keeps the name with forward slashes.
    PreloadedObjFile* first = getPreloadedObjFile("objects\\fen\\hut.ob2", true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, "objects/fen/hut.ob2");
    // The file changes on disk, yet the second ask returns the same entry with the old bytes: a
    // cached path is never read again.
    writeMod("objects/fen/hut.ob2", objectFile(3, "xyz")); // later asks never read again
    EXPECT_EQ(getPreloadedObjFile("objects/fen/hut.ob2", true), first);
    EXPECT_EQ(std::string(first->data.begin(), first->data.end()), "abc");
    EXPECT_EQ(preloadedObjFiles.size(), 1u);

    PreloadedModel* model = getPreloadedModelFile("models\\fen\\post.obj", true);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->name, "models/fen/post.obj");
    // "vp 1" would be a reading error if it were read, so getting the same pointer back shows that
    // the cache served the model.
    writeMod("models/fen/post.obj", "vp 1\n");
    EXPECT_EQ(getPreloadedModelFile("models/fen/post.obj", true), model);
    EXPECT_EQ(preloadedModels.size(), 1u);
}

TEST_F(ObjectCacheTest, ObjectFilesKeepTheBytesTheirLengthFieldNames) {
    writeMod("objects/empty.ob2", objectFile(0, ""));
    // The length field says 2, so only "ab" is kept and the trailing "cdef" is dropped without a
    // report.
    writeMod("objects/tail.ob2", objectFile(2, "abcdef")); // bytes after the content are not kept
    reindex();
    const PreloadedObjFile* empty = getPreloadedObjFile("objects/empty.ob2", true);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->size, 0u);
    EXPECT_TRUE(empty->data.empty());
    const PreloadedObjFile* tail = getPreloadedObjFile("objects/tail.ob2", true);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(tail->size, 2u);
    EXPECT_EQ(std::string(tail->data.begin(), tail->data.end()), "ab");
    EXPECT_TRUE(reports().empty());
}

// Each case has fewer bytes than its field names, or fewer than the four bytes of the field
// itself; all four give the same report.
TEST_F(ObjectCacheTest, AnObjectFileShorterThanItsLengthFieldIsRefused) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"one short", objectFile(6, "abcde")},
        {"huge length", objectFile(0xFFFFFFFFu, "abc")},
        {"no length field", std::string("\x01\x00", 2)},
        {"empty file", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reports().clear();
        writeMod("objects/broken.ob2", c.bytes);
        reindex();
        EXPECT_EQ(getPreloadedObjFile("objects/broken.ob2", true), nullptr);
        // A refused file leaves no entry, so a later request reads the path afresh.
        EXPECT_TRUE(preloadedObjFiles.empty());
        EXPECT_EQ(reports(), std::vector<std::string>{
            "Info Handler: ERROR: Object file objects/broken.ob2 is damaged: it is shorter than its length field says.\n"});
    }
    // Mended, the same path is read again.
    writeMod("objects/broken.ob2", objectFile(1, "a"));
    EXPECT_NE(getPreloadedObjFile("objects/broken.ob2", true), nullptr);
}

// The flag only decides the log line; both calls return null either way. The logged name uses
// forward slashes even when the request used a backslash.
TEST_F(ObjectCacheTest, AMissingFileIsLoggedOnlyWhenAsked) {
    getGameLog().flush();
    EXPECT_EQ(getPreloadedObjFile("objects/none.ob2", false), nullptr);
    EXPECT_EQ(getPreloadedModelFile("models/none.obj", false), nullptr);
    EXPECT_EQ(logText(), "");
    EXPECT_EQ(getPreloadedObjFile("objects\\none.ob2", true), nullptr);
    EXPECT_EQ(getPreloadedModelFile("models/none.obj", true), nullptr);
    EXPECT_EQ(logText(), "Could not load file objects/none.ob2\nCould not load file models/none.obj\n");
    EXPECT_TRUE(reports().empty());
}

// Reading flips handedness: position z and normal z are negated (1 becomes -1), and the texture v
// becomes 1 - v (0.75 becomes 0.25). The radius is the farthest vertex's distance from the origin,
// here 1. Reading alone creates no device buffers.
TEST_F(ObjectCacheTest, OneVertexWithItsCoordinatesAndNormal) {
    const PreloadedModel* model = readModel("v 0 0 1\nvt 0.25 0.75\nvn 0 0 1\nf 1/1/1 1/1/1 1/1/1\n");
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->vertices.size(), 1u);
    const ModelVertex& v = model->vertices[0];
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, -1.0f);
    EXPECT_EQ(v.nx, 0.0f);
    EXPECT_EQ(v.ny, 0.0f);
    EXPECT_EQ(v.nz, -1.0f);
    EXPECT_EQ(v.u, 0.25f);
    EXPECT_EQ(v.v, 0.25f);
    EXPECT_EQ(model->indices, (std::vector<uint16_t>{0, 0, 0}));
    EXPECT_EQ(model->boundingSphere.localRadius, 1.0f);
    EXPECT_FALSE(model->vertexBuffer);
    EXPECT_FALSE(model->indexBuffer);
}

// A face "1 2 3" is stored as {1, 0, 2}. The radius 3 comes from the farthest point, (0, 0, 3).
TEST_F(ObjectCacheTest, FacesSwapTheirFirstTwoIndicesAndCopyVerticesWithOtherCoordinates) {
    const std::string points = "v 1 0 0\nv 0 2 0\nv 0 0 3\nvt 0.1 0.2\nvt 0.3 0.4\nvt 0.5 0.6\nvn 1 0 0\n";
    const PreloadedModel* same = readModel(points + "f 1/1 2/2 3/3\n", "models/same.obj");
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->indices, (std::vector<uint16_t>{1, 0, 2}));
    ASSERT_EQ(same->vertices.size(), 3u);
    // No face gives a normal index, so the vertex keeps its default normal (0, 0, -1).
    EXPECT_EQ(same->vertices[0].nz, -1.0f); // no normal index: the default stays
    EXPECT_EQ(same->vertices[2].z, -3.0f);
    EXPECT_EQ(same->boundingSphere.localRadius, 3.0f);

    // Each face element whose texture index differs from its position index appends a copy of that
    // vertex with the other coordinates: 1/2, 2/3 and 3/1/1 become copies 3, 4 and 5. With the
    // first two swapped, the indices read {4, 3, 5}.
    const PreloadedModel* copies = readModel(points + "f 1/2 2/3 3/1/1\n", "models/copies.obj");
    ASSERT_NE(copies, nullptr);
    ASSERT_EQ(copies->vertices.size(), 6u);
    EXPECT_EQ(copies->indices, (std::vector<uint16_t>{4, 3, 5}));
    EXPECT_EQ(copies->vertices[3].x, 1.0f); // the copy of vertex 1 ...
    EXPECT_FLOAT_EQ(copies->vertices[3].v, 1.0f - 0.4f); // ... with coordinates 2
    EXPECT_EQ(copies->vertices[5].nx, 1.0f); // the copy of vertex 3 takes the normal
    EXPECT_EQ(copies->vertices[5].nz, 0.0f);
    EXPECT_EQ(copies->vertices[0].u, 0.0f); // the originals are untouched
}

// Comments, groups, smoothing, materials, object names, carriage returns, a missing last line
// break and a blank after the face are all read without a report.
TEST_F(ObjectCacheTest, OtherLinesArePassedOver) {
    const char* cases[] = {
        "# made by hand\nv 0 0 0\nvt 0 0\ng fen\ns off\nusemtl none\nf 1/1 1/1 1/1\n# last line",
        "o hut\nv 0 0 0\r\nvt 0 0\r\nf 1/1 1/1 1/1\r\n",
        "v 0 0 0\nvt 0 0\nf 1/1 1/1 1/1", // the last face without its line break
        "v 0 0 0\nvt 0 0\nf 1/1 1/1 1/1 \nv 1 1 1\n", // a blank after the face
        ("v 0 0 0\nvt 0 0\nf 1/1 1/1 1/1\n\xff" "vp 1\n"), // byte 255 ends the reading
    };
    int n = 0;
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const PreloadedModel* model = readModel(text, "models/other" + std::to_string(n++) + ".obj");
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->indices, (std::vector<uint16_t>{0, 0, 0}));
    }
    EXPECT_TRUE(reports().empty());
}

// Each case is refused as a whole: a face without texture indices, "vp", indices of 0, negative or
// past the end, faces with other than three elements, or an index used before its vertex exists.
TEST_F(ObjectCacheTest, ReadingErrorsGiveNoneAndCacheNothing) {
    const std::string points = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\n";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"no texture index", points + "f 1 2 3\n"},
        {"vp line", points + "vp 0.5\nf 1/1 2/2 3/3\n"},
        {"empty texture index", points + "f 1//1 2//1 3//1\n"},
        {"position 0", points + "f 0/1 2/2 3/3\n"},
        {"texture 0", points + "f 1/0 2/2 3/3\n"},
        {"negative position", points + "f -1/1 2/2 3/3\n"},
        {"position beyond", points + "f 4/1 2/2 3/3\n"},
        {"texture beyond", points + "f 1/4 2/2 3/3\n"},
        {"normal beyond", points + "f 1/1/2 2/2/1 3/3/1\n"},
        {"normal 0", points + "f 1/1/0 2/2/1 3/3/1\n"},
        {"four elements", points + "v 1 1 0\nvt 1 1\nf 1/1 2/2 3/3 4/4\n"},
        {"two elements", points + "f 1/1 2/2\n"},
        {"index before any vertex", "vt 0 0\nf 1/1 1/1 1/1\nv 0 0 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reports().clear();
        // The same report names the path every time, and the cache stays empty, so the mended text
        // below is read again under the same name.
        EXPECT_EQ(readModel(c.text, "models/bad.obj"), nullptr);
        EXPECT_TRUE(preloadedModels.empty());
        EXPECT_EQ(reports(), std::vector<std::string>{"Error reading model: models/bad.obj"});
    }
    // Not cached: mended, the path is read again.
    EXPECT_NE(readModel(points + "f 1/1 2/2 3/3\n", "models/bad.obj"), nullptr);
}

// 65536 positions fit exactly: index 65536 becomes 65535, the largest 16-bit value, and the swap
// gives {0, 65535, 0}.
TEST_F(ObjectCacheTest, SixteenBitIndicesLimitAModelTo65536Vertices) {
    std::string text;
    for (int i = 0; i < 65536; ++i) text += "v 0 0 0\n";
    for (int i = 0; i < 65536; ++i) text += "vt 0 0\n";
    EXPECT_NE(readModel(text + "f 65536/65536 1/1 1/1\n", "models/full.obj"), nullptr);
    EXPECT_EQ(preloadedModels.back()->indices, (std::vector<uint16_t>{0, 65535, 0}));
    reports().clear();
    // A copy would be vertex 65537.
    EXPECT_EQ(readModel(text + "f 1/2 1/1 1/1\n", "models/over.obj"), nullptr);
    // A 65537th position line is refused just as a 65537th copy is.
    EXPECT_EQ(readModel(text + "v 0 0 0\nf 1/1 1/1 1/1\n", "models/over2.obj"), nullptr);
    EXPECT_EQ(reports(), (std::vector<std::string>{"Error reading model: models/over.obj",
                             "Error reading model: models/over2.obj"}));
}

// Numbers follow C-locale rules whatever the process locale (no locale with a decimal
// comma is installed on the build machines, so the forms are checked directly).
TEST_F(ObjectCacheTest, NumberFormsOfTheCLibrary) {
    // "+1.5", "-0" and "2." all read; z 2 is negated to -2. "1e-1" gives u 0.1. A texture line
    // with a third number is accepted.
    const PreloadedModel* model = readModel("v +1.5 -0 2.\nvt 1e-1 5E-1\nvt 0 0 0\nf 1/1 1/2 1/1\n");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->vertices[0].x, 1.5f);
    EXPECT_EQ(model->vertices[0].z, -2.0f);
    EXPECT_FLOAT_EQ(model->vertices[0].u, 0.1f);
    EXPECT_EQ(model->vertices.size(), 2u); // 1/2 made a copy
}

TEST_F(ObjectCacheTest, DeviceBuffersAreReleasedThroughTheirDevice) {
    openView();
    writeMod("models/a.obj", "v 0 0 0\nvt 0 0\nf 1/1 1/1 1/1\n");
    writeMod("models/b.obj", "v 0 0 0\nvt 0 0\nf 1/1 1/1 1/1\n");
    reindex();
    platform::RenderDevice& device = *theView->device;
    PreloadedModel* a = getPreloadedModelFile("models/a.obj", true);
    PreloadedModel* b = getPreloadedModelFile("models/b.obj", true);
    // As a model node makes them: managed buffers on the view's device.
    const auto makeBuffers = [&](PreloadedModel* model, bool vertices, bool indices) {
        if (vertices)
            device.createVertexBuffer(32, platform::UsageWriteOnly, 0, platform::Pool::Managed, model->vertexBuffer);
        if (indices)
            device.createIndexBuffer(6, platform::UsageWriteOnly, platform::IndexFormat::Index16,
                                     platform::Pool::Managed, model->indexBuffer);
        model->bufferDevice = &device;
    };
    // A released handle no longer locks.
    const auto alive = [&](platform::VertexBufferHandle buffer) {
        void* data = nullptr;
        if (device.lockVertexBuffer(buffer, 0, 0, data, 0) != platform::D3D_OK) return false;
        device.unlockVertexBuffer(buffer);
        return true;
    };
    makeBuffers(a, true, true);
    makeBuffers(b, true, false);
    const platform::VertexBufferHandle first = a->vertexBuffer;
    ASSERT_TRUE(alive(first));

    // Buffers and the recorded device are dropped, but both model entries stay, so later draws can
    // make the buffers again.
    releasePreloadedModelBuffers(); // a lost device: the models stay
    EXPECT_FALSE(alive(first));
    EXPECT_EQ(preloadedModels.size(), 2u);
    EXPECT_FALSE(a->vertexBuffer);
    EXPECT_FALSE(a->indexBuffer);
    EXPECT_FALSE(b->vertexBuffer);
    EXPECT_EQ(a->bufferDevice, nullptr);

    makeBuffers(a, true, false);
    const platform::VertexBufferHandle second = a->vertexBuffer;
    // One forced loss takes two message pumps: the first still sees the device lost, the second
    // resets it, and by then the model's handle is gone.
    theView->forceDeviceLoss(1);
    theView->pumpMessages(); // still lost
    theView->pumpMessages(); // reset
    EXPECT_FALSE(a->vertexBuffer);
    EXPECT_FALSE(alive(second));

    makeBuffers(a, true, true);
    const platform::VertexBufferHandle third = a->vertexBuffer;
    // Clearing the caches releases the live buffers too, not just the entries.
    clearAssetCaches();
    EXPECT_TRUE(preloadedModels.empty());
    EXPECT_FALSE(alive(third));
}

// Section numbers 202 and 203 name the two cache lookups. An equal depth after two failing reads
// shows that each section opened on a failure path was also closed.
TEST_F(ObjectCacheTest, ProfilerSectionsOfTheCaches) {
    EXPECT_STREQ(getProfilerSectionName(202), "getPreloadedModelFile");
    EXPECT_STREQ(getProfilerSectionName(203), "getPreloadedObjFile");
    const int32_t depth = getProfiler().depth();
    // "x" is too short even for the length field, and "vp" is a reading error, so both lookups
    // take their failure paths.
    writeMod("objects/broken.ob2", "x");
    writeMod("models/bad.obj", "vp\n");
    reindex();
    getPreloadedObjFile("objects/broken.ob2", true);
    getPreloadedModelFile("models/bad.obj", true);
    EXPECT_EQ(getProfiler().depth(), depth);
}

// The main content's files are found below their folders at any depth and with any case of
// extension, while the readme is skipped. Where the mod has the same path, its bytes win. The
// broken model leaves no entry, and a file only the mod has is not preloaded.
TEST_F(ObjectCacheTest, TheLoadSequencePreloadsTheMainContentsPathsFromTheMod) {
    writeMain("objects/hut.ob2", objectFile(4, "main"));
    writeMain("objects/fen/deep/Trap.OB2", objectFile(4, "trap"));
    writeMain("objects/readme.txt", "not an object");
    writeMod("objects/hut.ob2", objectFile(3, "mod"));
    writeMod("objects/modonly.ob2", objectFile(4, "only"));
    writeMain("models/post.obj", "v 0 0 0\nvt 0 0\nf 1/1 1/1 1/1\n");
    writeMain("models/fen/Reed.OBJ", "v 0 0 0\nvt 0 0\nf 1/1 1/1 1/1\n");
    writeMain("models/broken.obj", "vp\n");
    activateMod(false);
    load_info();

    std::vector<std::string> objects;
    for (const auto& entry : preloadedObjFiles) objects.push_back(entry->name);
    EXPECT_EQ(objects, (std::vector<std::string>{"objects/hut.ob2", "objects/fen/deep/Trap.OB2"}));
    EXPECT_EQ(std::string(preloadedObjFiles[0]->data.begin(), preloadedObjFiles[0]->data.end()), "mod");
    std::vector<std::string> models;
    for (const auto& entry : preloadedModels) models.push_back(entry->name);
    EXPECT_EQ(models, (std::vector<std::string>{"models/post.obj", "models/fen/Reed.OBJ"}));

    // A file only the mod has is read on its first request.
    const PreloadedObjFile* only = getPreloadedObjFile("objects\\modonly.ob2", true);
    ASSERT_NE(only, nullptr);
    // The mod-only file now sits after the two preloaded ones.
    EXPECT_EQ(preloadedObjFiles.size(), 3u);
}

} // namespace
