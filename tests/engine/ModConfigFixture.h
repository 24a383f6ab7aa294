#pragma once
// Shared by the mod configuration tests: a program folder of its own (the working folder
// while a test runs) with "mainmod/" and a mod folder beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/ModConfig.h"
#include "support/TempFolder.h"

class ModConfigFixture : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        root = testsupport::makeTempFolder("tallowfen-modconfig-");
        std::filesystem::current_path(root);
        modFolder = root + "/mods/42";
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }

    // A file relative to the working folder.
    void file(const std::string& path, const std::string& bytes = "x") { testsupport::writeFile(root + "/" + path, bytes); }
    void modFile(const std::string& path, const std::string& bytes = "m") { testsupport::writeFile(modFolder + "/" + path, bytes); }

    ModInfo downloadedMod() const {
        ModInfo mod;
        mod.id = 42;
        mod.name = "Downloaded";
        mod.folder = modFolder;
        mod.isInstalled = true;
        return mod;
    }

    std::string root;
    std::string modFolder;
    ModConfig config;

private:
    std::filesystem::path previous_;
};
