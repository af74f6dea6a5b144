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
