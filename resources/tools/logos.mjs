// The logo collection: full-colour logos of the applications people pin, rasterised to PNG.
//
// slug: the picture's file name (SVGL/<slug>.png) and the rest of its brand key.
// icon: the logo's name in the full-colour logo set (square marks, not word marks, where the set has both).
// names: application names that show this logo. The names table holds each of them lowercased with
// everything but ASCII letters and digits removed, which is how an application's name is looked up;
// trailing words such as "Beta", "Canary", "Desktop" or "Browser" are dropped by the lookup itself.
//
// Logos drawn mostly in black (GitHub, X, Steam, Unity, Ollama, Zed, Linear's dark mark) are left to the
// glyph pack, whose icons turn white when their colour is too dark for a tile.
export const logos = [
    // Browsers
    ['googlechrome', 'chrome', ['Google Chrome', 'Chrome']],
    ['firefox', 'firefox', ['Firefox', 'Mozilla Firefox', 'Firefox Developer Edition']],
    ['safari', 'safari', ['Safari', 'Safari Technology Preview']],
    ['brave', 'brave', ['Brave Browser', 'Brave']],
    ['arc', 'arc', ['Arc']],
    ['microsoftedge', 'microsoft-edge', ['Microsoft Edge', 'Edge']],
    ['opera', 'opera', ['Opera', 'Opera GX']],
    ['vivaldi', 'vivaldi-icon', ['Vivaldi']],
    ['torbrowser', 'tor-browser', ['Tor Browser']],
    ['duckduckgo', 'duckduckgo', ['DuckDuckGo']],

    // Terminals
    ['terminal', 'terminal', ['Terminal']],
    ['hyper', 'hyper', ['Hyper']],

    // Messengers and meetings
    ['slack', 'slack-icon', ['Slack']],
    ['telegram', 'telegram', ['Telegram', 'Telegram Lite']],
    ['discord', 'discord-icon', ['Discord', 'Discord PTB']],
    ['whatsapp', 'whatsapp-icon', ['WhatsApp']],
    ['signal', 'signal', ['Signal']],
    ['microsoftteams', 'microsoft-teams', ['Microsoft Teams', 'Microsoft Teams (work or school)', 'Teams']],
    ['zoom', 'zoom-icon', ['zoom.us', 'Zoom']],
    ['skype', 'skype', ['Skype']],
    ['messenger', 'messenger', ['Messenger']],
    ['element', 'element', ['Element']],
    ['mattermost', 'mattermost-icon', ['Mattermost']],
    ['zulip', 'zulip-icon', ['Zulip']],
    ['rocketchat', 'rocket-chat-icon', ['Rocket.Chat']],
    ['googlemeet', 'google-meet', ['Google Meet']],

    // Editors and developer tools
    ['visualstudiocode', 'visual-studio-code', ['Visual Studio Code', 'Visual Studio Code - Insiders', 'Code', 'VSCode', 'VS Code']],
    ['visualstudio', 'visual-studio', ['Visual Studio']],
    ['xcode', 'xcode', ['Xcode']],
    ['sublimetext', 'sublimetext-icon', ['Sublime Text']],
    ['intellijidea', 'intellij-idea', ['IntelliJ IDEA', 'IntelliJ IDEA Ultimate', 'IntelliJ IDEA CE']],
    ['pycharm', 'pycharm', ['PyCharm', 'PyCharm Professional Edition', 'PyCharm CE']],
    ['webstorm', 'webstorm', ['WebStorm']],
    ['goland', 'goland', ['GoLand']],
    ['clion', 'clion', ['CLion']],
    ['rider', 'rider', ['Rider']],
    ['phpstorm', 'phpstorm', ['PhpStorm']],
    ['rubymine', 'rubymine', ['RubyMine']],
    ['jetbrainstoolbox', 'jetbrains-icon', ['JetBrains Toolbox']],
    ['vim', 'vim', ['Vim', 'MacVim']],
    ['emacs', 'emacs', ['Emacs']],
    ['gitkraken', 'gitkraken', ['GitKraken']],
    ['sourcetree', 'sourcetree', ['Sourcetree']],
    ['docker', 'docker-icon', ['Docker', 'Docker Desktop']],
    ['postman', 'postman-icon', ['Postman']],
    ['insomnia', 'insomnia', ['Insomnia']],

    // Assistants (the ones with brand marks of their own, such as Claude or ChatGPT, never reach the packs)
    ['perplexity', 'perplexity-icon', ['Perplexity']],
    ['mistral', 'mistral-ai-icon', ['Mistral', 'Le Chat']],
    ['deepseek', 'deepseek-icon', ['DeepSeek']],
    ['qwen', 'qwen-icon', ['Qwen']],

    // Work and everyday applications
    ['notion', 'notion-icon', ['Notion']],
    ['obsidian', 'obsidian-icon', ['Obsidian']],
    ['figma', 'figma', ['Figma']],
    ['sketch', 'sketch', ['Sketch']],
    ['jira', 'jira', ['Jira']],
    ['confluence', 'confluence', ['Confluence']],
    ['trello', 'trello', ['Trello']],
    ['asana', 'asana-icon', ['Asana']],
    ['clickup', 'clickup-icon', ['ClickUp']],
    ['airtable', 'airtable', ['Airtable']],
    ['miro', 'miro-icon', ['Miro']],
    ['loom', 'loom-icon', ['Loom']],
    ['todoist', 'todoist-icon', ['Todoist']],
    ['dropbox', 'dropbox', ['Dropbox']],
    ['spotify', 'spotify-icon', ['Spotify']],
    ['gmail', 'google-gmail', ['Gmail']],
    ['googlecalendar', 'google-calendar', ['Google Calendar']],
    ['googledrive', 'google-drive', ['Google Drive']],
    ['youtube', 'youtube-icon', ['YouTube']],
    ['netflix', 'netflix-icon', ['Netflix']],
    ['twitch', 'twitch', ['Twitch']],
    ['reddit', 'reddit-icon', ['Reddit']],
    ['appstore', 'apple-app-store', ['App Store']],
    ['blender', 'blender', ['Blender']],
    ['godot', 'godot-icon', ['Godot']],
    ['adobephotoshop', 'adobe-photoshop', ['Adobe Photoshop', 'Photoshop']],
    ['adobeillustrator', 'adobe-illustrator', ['Adobe Illustrator', 'Illustrator']],
    ['adobelightroom', 'adobe-lightroom', ['Adobe Lightroom', 'Adobe Lightroom Classic', 'Lightroom']],
    ['adobepremiere', 'adobe-premiere', ['Adobe Premiere Pro', 'Premiere Pro', 'Premiere']],
    ['adobeaftereffects', 'adobe-after-effects', ['Adobe After Effects', 'After Effects', 'AfterEffects']],
    ['replit', 'replit-icon', ['Replit']],
    ['lovable', 'lovable-icon', ['Lovable']],
    ['stackoverflow', 'stackoverflow-icon', ['Stack Overflow']],
];

// Application names the glyph pack's own names and aliases miss, mapped to the pack's slugs.
export const extraGlyphNames = [
    ['GitHub Desktop', 'github'],
    ['Unity Hub', 'unity'],
    ['Zed', 'zedindustries'],
    ['Zed Preview', 'zedindustries'],
];
