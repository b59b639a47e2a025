#!/usr/bin/env bash
# Renews the screenshots in docs/images at 1366x768, the screen of an
# ordinary laptop: the program runs under a private X server on made-up
# mail, with a private home (never the user's folders or archive).
#   bash scripts/screenshots.sh        (after a build: build/bin)
set -euo pipefail
cd "$(dirname "$0")/.."
built=$PWD/build/bin
out=$PWD/docs/images
work=$(mktemp -d)
display=:$((70 + RANDOM % 20))
Xvfb "$display" -screen 0 1366x768x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
app=
cleanup() {
  if [[ -n $app ]]; then
    kill "$app" 2> /dev/null || true
    wait "$app" 2> /dev/null || true
  fi
  kill "$xvfb" 2> /dev/null || true
  sleep 1 # the web engine's helpers end after the window
  rm -rf "$work" 2> /dev/null || { sleep 2; rm -rf "$work"; }
}
trap cleanup EXIT
export DISPLAY=$display HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/run QTWEBENGINE_DISABLE_SANDBOX=1 LANG=ja_JP.UTF-8 TZ=Asia/Tokyo
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/mail"
chmod 700 "$XDG_RUNTIME_DIR"
# The programs as installed, in a folder of their own: nothing a developer's
# runs left beside the build's programs shows up.
bin=$work/program
mkdir -p "$bin"
cp -r "$built/tallowin" "$built/tallowin-cli" "$built/help" "$built/Tallowin.jpg" "$bin/"
cp -r resources/config "$bin/"
sleep 1

# Made-up business mail, Japanese and English.
python3 - "$work/mail" << 'PY'
import sys, email.utils
from email.message import EmailMessage
folder = sys.argv[1]
mails = [
    ("見積書送付の件", "山田 太郎", "yamada@example.co.jp", "2026-11-04 09:12", "いつもお世話になっております。\nご依頼の見積書をお送りします。ご確認ください。\n\n山田"),
    ("11月度 請求書", "経理部 佐藤", "sato@example.co.jp", "2026-11-30 17:40", "11月度の請求書を添付いたします。\nお支払期日は12月25日です。"),
    ("定例会議の議事録", "鈴木 花子", "hanako@example.jp", "2026-12-01 13:05", "本日の定例会議の議事録です。\n1. 進捗報告\n2. 来期の計画\n3. その他"),
    ("Shipping confirmation #4821", "Orders", "orders@shop.example.com", "2026-12-03 08:30", "Your order #4821 has shipped.\nExpected delivery: December 6."),
    ("忘年会のご案内", "総務部", "soumu@example.co.jp", "2026-12-05 10:00", "本年も忘年会を開催いたします。\n日時: 12月19日(金) 18:30〜\n場所: 本社 7階"),
    ("Re: 仕様変更について", "田中 一郎", "tanaka@example.jp", "2026-12-08 15:22", "ご連絡ありがとうございます。\n変更点を確認しました。来週の打合せで詳細を詰めましょう。"),
]
for n, (subject, name, address, when, body) in enumerate(mails, 1):
    m = EmailMessage()
    m["Message-ID"] = f"<sample{n}@tallowin.example>"
    m["Date"] = email.utils.format_datetime(email.utils.parsedate_to_datetime(
        __import__("datetime").datetime.strptime(when, "%Y-%m-%d %H:%M").strftime("%a, %d %b %Y %H:%M:00 +0900")))
    m["From"] = email.utils.formataddr((name, address))
    m["To"] = "営業部 <sales@tallowin.example>"
    m["Subject"] = subject
    m.set_content(body)
    if n == 1:
        m.add_alternative(f"<html><body><p>いつもお世話になっております。</p><p>ご依頼の<b>見積書</b>をお送りします。</p>"
                          "<table border=1 cellpadding=4><tr><th>品名</th><th>数量</th><th>金額</th></tr>"
                          "<tr><td>保守サービス</td><td>12</td><td>360,000円</td></tr></table><p>山田</p></body></html>",
                          subtype="html")
        m.add_attachment(b"%PDF-1.4\n%\n", maintype="application", subtype="pdf", filename="見積書_2026-11.pdf")
    with open(f"{folder}/{n:02d}.eml", "wb") as f:
        f.write(bytes(m))
PY

init=$("$bin/tallowin-cli" archive init-default)
db=$(sed -n 's/^created archive: //p' <<< "$init")
settings=$(dirname "$(sed -n 's/^created settings: //p' <<< "$init")")
# The sender's list, identity and body, as a user would have left them.
printf '%s\n' '"山田 太郎" <yamada@example.co.jp>' '"鈴木 花子" <hanako@example.jp>' \
  'tanaka@example.jp' > "$settings/\$MailAddressList.txt"
printf '%s\n' '{\rtf1\ansi\ansicpg932\deff0{\fonttbl{\f0\fnil\fcharset128 Noto Sans CJK JP;}}' \
  '\pard\f0\fs20 [$ToName]\u27096?\par\par\u12356?\u12388?\u12418?\u12362?\u19990?\u35441?\u12395?\u12394?\u12387?\u12390?\u12362?\u12426?\u12414?\u12377?\u12290?\par}' \
  > "$settings/\$MailBody.rtf"
python3 - "$settings/tallowin.ini" << 'PY'
import sys
path = sys.argv[1]
wanted = {
    # the whole screen, as a maximised window
    "[Window]": {"Left": "0", "Top": "0", "Width": "1366", "Height": "740", "Panel1Height": "300"},
    "[Connection]": {"MyMailAddress": "sales@tallowin.example", "FromName": "営業部",
                     "MyMailSubject": "年末年始休業のお知らせ"},
}
out, section = [], ""
for line in open(path, encoding="utf-8").read().splitlines():
    if line.startswith("["):
        section = line
    key = line.split("=", 1)[0]
    if key in wanted.get(section, {}):
        line = f"{key}={wanted[section].pop(key)}"
    out.append(line)
for section, values in wanted.items():
    if not values:
        continue
    if section not in out:
        out.append(section)
    index = out.index(section) + 1
    for key, value in values.items():
        out.insert(index, f"{key}={value}")
open(path, "w", encoding="utf-8").write("\n".join(out) + "\n")
PY
"$bin/tallowin-cli" archive register "$db" "$work"/mail/*.eml > /dev/null

start() { # theme [file]
  [[ -n $app ]] && { kill "$app"; wait "$app" 2> /dev/null || true; }
  "$bin/tallowin" "$@" > "$work/app.log" 2>&1 &
  app=$!
  sleep 5
}
shot() { import -window root "$out/$1.png"; }
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-1.5}"; }
menu() { # menu x, item y
  click "$1" 15 0.6
  click 200 "$2" 2
}

start 0 "$work/mail/01.eml"
shot main-window
click 237 60 3 # DB接続: the archive list
shot archive-list
xdotool mousemove 500 550 click --repeat 2 --delay 80 1 # a row's double click shows it
sleep 2
shot message-from-archive
menu 113 171 # 操作 → DBファイルのバックアップ
shot backup-mode
menu 113 171 # back to normal
menu 113 198 # 操作 → メールの一斉送信
shot sender-mode
for theme in 0 1 2 3 4; do
  start "$theme" "$work/mail/03.eml"
  shot "theme-$theme"
done
echo "screenshots: written to $out"
