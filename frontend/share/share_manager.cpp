/*
 * Prepares a share, shows its preview picture and passes the share on to the native side.
 * _loadImageForShare() builds the addresses, raises the lock panel and calls GET(), whose routine
 * waits for the download, shows the picture or the fallback and lowers the panel. The share calls
 * use the addresses left by the last preparation, so that must come first. The end of a share
 * arrives through the callbacks registered in start(), which make the level active again.
 */
#include "frontend/share/share_manager.h"

#include <stb/stb_image.h>

#include "frontend/carousel/re_center_cards.h"
#include "frontend/localizator.h"
#include "game/core_panel.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/ui/ratio_fitter.h"
#include "sdk/events/sharing.h"

namespace {
void log(const std::string& line) { platform::Log::instance().info(line); }
}  // namespace

void share_manager::start() {
    VoxEvents::Sharing::Completed.Add(this, &share_manager::_completedShare);
    VoxEvents::Sharing::Canceled.Add(this, &share_manager::_cancelShare);
    VoxEvents::Sharing::Error.Add(this, &share_manager::_errorlShare);
    registered_ = true;
}

void share_manager::on_destroy() {
    // Covers an object destroyed before start() ran, which has nothing to remove. Otherwise the
    // lists must let go of this object here, or a later event would call into a destroyed one.
    if (!registered_) return;
    VoxEvents::Sharing::Completed.Remove(this, &share_manager::_completedShare);
    VoxEvents::Sharing::Canceled.Remove(this, &share_manager::_cancelShare);
    VoxEvents::Sharing::Error.Remove(this, &share_manager::_errorlShare);
    registered_ = false;
}

void share_manager::remap_references(const platform::ObjectRemap& remap) {
    remap.remap(shareImage);
    remap.remap(_lockPanel);
    remap.remap(_description);
    remap.remap(_shareIPhone);
    remap.remap(_shareIPad);
}

void share_manager::_loadImageForShare(int _num) {
    log("Share start, open alert");
    // The range check keeps a card without a name from indexing past the array; its folder name is
    // then empty. Card 2 with _num 1 gives URL + "France/icon1.png".
    const int card = reCenter_cards::_currentScene;
    const std::string folder =
        (card >= 0 && card < static_cast<int>(nameScene.size()) ? nameScene[static_cast<std::size_t>(card)]
                                                                 : std::string()) +
        "/";
    const std::string n = std::to_string(_num);
    _full_URL_icon = URL + folder + "icon" + n + ".png";
    _full_URL_html = URL + folder + "h_" + n + ".html";
    _full_URL_shareImage = URL + folder + n + ".png";
    log("URL icon = " + _full_URL_icon);
    log("URL html = " + _full_URL_html);
    log("URL image = " + _full_URL_shareImage);
    // Raised before the download starts; wait_for_preview() lowers it again whether the download
    // succeeds or fails.
    if (_lockPanel) _lockPanel->set_active(true);
    // A number outside 1 to 3 leaves the old description in place, while the addresses are still
    // built from it.
    if (_description && _num >= 1 && _num <= static_cast<int>(_descriptionText.size())) {
        // the player reads it in the device's language when the tables have it
        const std::string key = "share description " + n;
        _description->set_text(Localizator::HasString(key) ? Localizator::GetString(key)
                                                           : _descriptionText[static_cast<std::size_t>(_num - 1)]);
    }
    // Fully transparent, so the previous preview is not seen while the new one loads;
    // show_preview() makes the image opaque again.
    if (shareImage) shareImage->set_color({1, 1, 1, 0});
    GET(_full_URL_icon);
}

std::shared_ptr<platform::AsyncWebRequest> share_manager::GET(const std::string& _url) {
    platform::WebRequest request;
    request.url = _url;
    request.max_bytes = 8 * 1024 * 1024;  // a preview, not a download of anything the server sends
    request.timeout_ms = previewTimeoutMs;
    auto running = platform::AsyncWebRequest::start(std::move(request));
    // The routine holds its own share of the request, so a caller may drop the returned pointer,
    // as _loadImageForShare() does.
    start_routine(wait_for_preview(running));
    return running;
}

std::shared_ptr<const platform::Texture> share_manager::decode_preview(const std::string& bytes, int max_side) {
    // the picture decoder's checks first (a PNG only, its size bound, its image data), then its format
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    auto texture = std::make_shared<platform::Texture>();
    std::string error;
    if (!platform::decode_picture({data, bytes.size()}, *texture, error, max_side)) return nullptr;
    int w = 0, h = 0, channels = 0;
    const int size = static_cast<int>(bytes.size());  // within INT_MAX: it decoded
    // Asks for the format of the file itself. A PNG without alpha reports 3 channels and is
    // refused, although it decoded without error.
    if (!stbi_info_from_memory(data, size, &w, &h, &channels)) return nullptr;
    // Four channels are not enough: at 16 bits each, a pixel takes 64 bits, so that depth is
    // refused too.
    if (channels != 4 || stbi_is_16_bit_from_memory(data, size)) return nullptr;
    texture->name = "share preview";
    return texture;
}

// The request is taken by value because the coroutine outlives the call that started it; this copy
// also keeps the response reference below valid.
platform::Routine share_manager::wait_for_preview(std::shared_ptr<platform::AsyncWebRequest> request) {
    co_await platform::wait_until_done(request);
    const auto& response = request->response();
    std::shared_ptr<const platform::Texture> preview;
    if (!response.ok()) {
        log("WWW Error: " + response.error);
    } else {
        // the answer is a picture: its size goes to the log, not its bytes
        log("WWW Ok!: " + std::to_string(response.text.size()) + " bytes - ");
        preview = decode_preview(response.text);
    }
    // A failed download and a refused picture both leave preview null, and both end in the
    // fallback picture.
    show_preview(preview ? preview : ImageNoInternet);
    if (_lockPanel) _lockPanel->set_active(false);
}

void share_manager::show_preview(std::shared_ptr<const platform::Texture> preview) {
    if (!shareImage) return;
    shareImage->set_texture(preview);
    shareImage->set_color({1, 1, 1, 1});
    auto* fitter = shareImage->game_object().get_component<platform::AspectRatioFitter>();
    // The texture can be null here if ImageNoInternet is not set, and a zero height would divide
    // by zero; in both cases the fitter keeps its ratio. A 300 by 200 picture gives 1.5.
    if (fitter && preview && preview->height > 0)
        fitter->set_aspect_ratio(static_cast<float>(preview->width) / static_cast<float>(preview->height));
}

void share_manager::_shareToFaceBook() {
    log("Share start to FaceBook");
    start_routine(share("facebook"));
}

void share_manager::_shareToTwitter() {
    log("Share start to Twitter");
    start_routine(share("twitter"));
}

platform::Routine share_manager::share(std::string network) {
    engine().unload_unused_assets();
    if (network == "facebook") {
        // The level goes inactive before the share is handed over. In the opposite order, a
        // callback raised during the call would activate the level first and this line would then
        // leave it off.
        set_level_active(false);
        VoxEvents::Sharing::Share("facebook", {{"link", _full_URL_html}});
    } else if (network == "twitter") {
        const std::string text = "Follow the line and explore fantastic Mosaic Realm.\nApp Store: " + linkAppStore +
                                 "\nGoogle Play: " + linkGooglePlay + "\n#MosaicRealm";
        VoxEvents::Sharing::Share("twitter", {{"text", text}, {"content", _full_URL_shareImage}});
    }
    // The body's only suspension point, and what makes this function a coroutine. It does not wait
    // for the share to end; the callbacks report that.
    co_await platform::next_frame();
}

void share_manager::set_level_active(bool active) {
    // There may be no panel, or a panel without a current level; the call then does nothing.
    if (!core_panel::Instance) return;
    if (auto* level = core_panel::Instance->_currentLvl.get()) level->game_object().set_active(active);
}

// The three endings serve both networks. A Twitter share never switched the level off, so
// activating it then restores nothing.
void share_manager::_completedShare() {
    log("Share completed");
    set_level_active(true);
}

void share_manager::_cancelShare() {
    log("Share cancel");
    set_level_active(true);
}

// The callback receives a message, but only the fact of the error is logged.
void share_manager::_errorlShare(std::string) {
    log("Share error");
    set_level_active(true);
}
