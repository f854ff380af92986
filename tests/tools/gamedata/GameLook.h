/*
 * Loads the game's catalogue from the source tree once for the look tests, stopping at its first
 * load error, and finds a sprite record by name in it.
 */
#pragma once
// The game's own catalogue, loaded once for the look tests.
#include <stdexcept>
#include <string>

#include "gamedata/Catalogue.h"

namespace gamelook {

inline const gamedata::Catalogue& Game() {
    static const gamedata::Catalogue c = [] {
        gamedata::LoadOptions o;
        o.catalogueDir = std::string(ZK_SOURCE_DIR) + "/game";
        o.ledgerDir = std::string(ZK_SOURCE_DIR) + "/tools/gamedata/ledger";
        gamedata::Catalogue loaded = gamedata::LoadCatalogue(o);
        // A throw here leaves the static unbuilt, so the next call loads the catalogue again.
        if (!loaded.errors.empty()) throw std::runtime_error(loaded.errors.front());
        return loaded;
    }();
    return c;
}

inline const gamedata::SpriteRec& Sprite(const std::string& name) {
    return Game().sprites[Game().Index(gamedata::Kind::Sprite, name)];
}

}  // namespace gamelook
