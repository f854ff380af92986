/*
 * Builds a small game and ledger tree in the gtest temporary folder, named after the running test,
 * so that each check can be shown failing against its own bad catalogue. The constructor sets a
 * default ledger of a few names per kind and a one-room game.toml. The setters change only the
 * in-memory texts. Load writes every file out and then runs LoadCatalogue on the tree, so all
 * setters must be called before Load. A later Load rewrites the same files, but folders written
 * earlier stay on disk. The destructor deletes the whole tree.
 */
#pragma once
// Small catalogues written to a temporary folder: a ledger of a few names per kind, a game.toml and
// resource files per game folder, so each check can be shown failing with its file and line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "gamedata/Catalogue.h"

class MiniCatalogue {
public:
    MiniCatalogue() {
        // The root is named after the current test, so the fixture can only be built while a test
        // is running. The remove_all on the next lines clears anything a crashed run left behind.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        root_ = std::filesystem::path(::testing::TempDir()) / ("zk_gamedata_" + test);
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "game");
        std::filesystem::create_directories(root_ / "ledger");
        // The position of a name in its list is its ledger index. Shaders and paths are empty, so
        // their files hold only the header line.
        ledger_ = {
            {"objects.txt", {"obj_a", "obj_b", "obj_c"}},
            {"sprites.txt", {"spr_a", "spr_b"}},
            {"sounds.txt", {"snd_a"}},
            {"backgrounds.txt", {"bg_a"}},
            {"rooms.txt", {"rm_a"}},
            {"shaders.txt", {}},
            {"paths.txt", {}},
            {"scripts.txt", {"scr_a"}},
        };
        game_ = "room_order = [\"rm_a\"]\nglobals = [\"g1\"]\n";
    }
    ~MiniCatalogue() { std::filesystem::remove_all(root_); }

    // Replaces the whole list for that file, not single names.
    void Ledger(const std::string& file, std::vector<std::string> names) { ledger_[file] = std::move(names); }
    void Pins(const std::string& text) { pins_ = text; }
    void Game(const std::string& text) { game_ = text; }
    void Folder(const std::string& folder, const std::string& text) { folders_[folder] = text; }

    gamedata::Catalogue Load(std::vector<std::string> overlays = {}) {
        for (const auto& [file, names] : ledger_) {
            std::ofstream out(root_ / "ledger" / file);
            out << "# test ledger\n";
            for (size_t i = 0; i < names.size(); ++i) out << i << " " << names[i] << "\n";
        }
        // The pins file is written on every Load, even when its text is empty.
        std::ofstream(root_ / "ledger" / "pins.txt") << pins_;
        std::ofstream(root_ / "game" / "game.toml") << game_;
        for (const auto& [folder, text] : folders_) {
            std::filesystem::create_directories(root_ / "game" / folder);
            std::ofstream(root_ / "game" / folder / "resources.toml") << text;
        }
        gamedata::LoadOptions o;
        o.catalogueDir = (root_ / "game").string();
        o.ledgerDir = (root_ / "ledger").string();
        o.overlays = std::move(overlays);
        return gamedata::LoadCatalogue(o);
    }
    // Tests place overlay files under this root, so the destructor removes them along with the
    // rest.
    std::filesystem::path Root() const { return root_; }

private:
    std::filesystem::path root_;
    std::map<std::string, std::vector<std::string>> ledger_;
    std::map<std::string, std::string> folders_;
    std::string game_, pins_;
};
