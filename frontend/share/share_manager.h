#pragma once
// The share panel's controller. _loadImageForShare(n) prepares a share of the chosen card's level
// with description n (1 to 3): the three addresses of its files on the studio's file server, the
// description text, and the preview picture downloaded from the icon address (a failed download,
// or a picture that is not 32-bit RGBA, shows ImageNoInternet). _shareToFaceBook() and
// _shareToTwitter() hand the share to the native share sheet through VoxEvents::Sharing; while a
// Facebook share runs the level's object is inactive, and it comes back on every end of the share
// (completed, cancelled, error).
//
// Files of card F's folder (nameScene[card]) under URL, for description n: "F/icon<n>.png" (the
// preview), "F/h_<n>.html" (the page Facebook shows), "F/<n>.png" (the picture Twitter shows).
//
// The controller registers with the Sharing callback lists when it starts and leaves them when it
// is destroyed. Main thread only; the download runs on a worker and is waited for frame by frame.
#include <array>
#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/core/tracked.h"
#include "platform/net/web_request.h"
#include "platform/ui/picture_loader.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/text.h"
#include "platform/ui/texture.h"

class share_manager : public platform::ComponentOf<share_manager> {
public:
    platform::Ref<platform::RawImage> shareImage;  // the preview; its object has an aspect-ratio fitter
    std::shared_ptr<const platform::Texture> ImageNoInternet;  // shown when the download fails
    platform::Ref<platform::GameObject> _lockPanel;            // shown while the preview downloads
    platform::Ref<platform::Text> _description;
    std::string _full_URL_icon, _full_URL_html, _full_URL_shareImage;  // of the last preparation
    // The share files' base: the studio's file server + "/Mosaic_Realm/files/MosaicRealm_share_files/".
    std::string URL;
    std::string linkAppStore, linkGooglePlay;  // short links to the game's store pages
    // The preview download's limit: a server that does not answer, or answers too slowly, gives
    // ImageNoInternet after this many milliseconds; an answer over 8 MiB is refused.
    long previewTimeoutMs = 10000;
    std::array<std::string, 19> nameScene{"Spring",  "Summer", "France", "England", "Germany",
                                          "Japan",   "Autumn", "Winter", "Australia", "Brasil",
                                          "China",   "Egypt",  "India",  "Italy",   "Korea",
                                          "Mexico",  "Russia", "Turkey", "USA"};
    std::array<std::string, 3> _descriptionText{
        "All ahead\nI\u2019ve just started!",
        "Less than 50% of users can do it. \nBut I did.",
        "This game has the end.\nAnd it\u2019s awesome!"};
    platform::Ref<platform::GameObject> _shareIPhone, _shareIPad;  // set in the scene, read by nothing

    static constexpr const char* SHARE_PATH = "/Mosaic_Realm/files/MosaicRealm_share_files/";

    void start() override;
    void on_destroy() override;
    void remap_references(const platform::ObjectRemap& remap) override;

    void _loadImageForShare(int _num);
    void _shareToFaceBook();
    void _shareToTwitter();
    // Starts downloading `_url`; its end shows the preview.
    std::shared_ptr<platform::AsyncWebRequest> GET(const std::string& _url);

    void _completedShare();
    void _cancelShare();
    void _errorlShare(std::string error);

    // The texture of a downloaded picture when it is 8-bit RGBA (32 bits a pixel) and at most
    // `max_side` pixels a side (the server's answer may claim any size); none otherwise.
    static std::shared_ptr<const platform::Texture> decode_preview(const std::string& bytes,
                                                                   int max_side = platform::max_picture_side);

private:
    platform::Routine wait_for_preview(std::shared_ptr<platform::AsyncWebRequest> request);
    platform::Routine share(std::string network);
    void show_preview(std::shared_ptr<const platform::Texture> preview);
    void set_level_active(bool active);
    bool registered_ = false;
};
