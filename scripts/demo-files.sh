# The demo desk's sample files, shared by scripts/demo.sh and scripts/bench-startup.sh.
# Source it; it defines functions only.

# Writes a file of the board from UTF-8 lines: code page 932, every line ended by CR LF.
write_cp932() {
  sed 's/$/\r/' | iconv -f UTF-8 -t CP932 > "$1"
}

# The four local files of the demo desk (its user is 山田) in the folder "$1".
write_demo_desk() {
  local desk="$1"
  # The shared folder as a desk on Windows would name it; the board maps it onto this host.
  write_cp932 "$desk/pathfile.dat" <<'DAT'
..\shared\
DAT
  # Columns, palette rows, cell width (twips), cell height (twips), font size, the user's name.
  write_cp932 "$desk/parametr.dat" <<'DAT'
 4 
 5 
 1800 
 300 
 10 
山田
DAT
  write_cp932 "$desk/place.dat" <<'DAT'
 8 
在席
会議室
外出
出張
昼食
休暇
帰宅
本社
DAT
  write_cp932 "$desk/denmoto.dat" <<'DAT'
 4 
ＡＢＣ商事　営業部
本社　総務課
風見工業　田中
銀行
DAT
}

# person.dat of the demo office (six persons) in the folder "$1".
write_demo_shared() {
  local shared="$1"
  write_cp932 "$shared/person.dat" <<'DAT'
 6 
山田
在席
鈴木
会議室
佐藤
外出（１５時戻り）
高橋
出張
田中
休暇
伊藤

DAT
}

# The demo desk (demo/desk) and the office's shared folder (demo/shared) under the folder "$1",
# made with the sample files when absent and left as they are when present; "$2" is kazamiban-ctl,
# which leaves one memo waiting for the desk's user in a new shared folder.
ensure_demo_folders() {
  local desk="$1/demo/desk" shared="$1/demo/shared" ctl="$2"
  if [ ! -d "$desk" ]; then
    mkdir -p "$desk"
    write_demo_desk "$desk"
    echo "demo: 机の作業フォルダを作りました: $desk"
  fi
  if [ ! -d "$shared" ]; then
    mkdir -p "$shared"
    write_demo_shared "$shared"
    # One memo waiting for the desk's user, so the board shows that messages wait.
    "$ctl" --desk "$desk" memo send --to 山田 --from "ＡＢＣ商事　営業部　小林" \
      --kind 1 --contact 1 --request 1 --taker 鈴木 --message "見積りの件でお電話ください。"
    echo "demo: 共有フォルダを作りました: $shared"
  fi
}
