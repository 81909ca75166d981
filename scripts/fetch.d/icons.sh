# The application's icons: SVG files of the npm package @tabler/icons (MIT licence), checked
# against the sums in app/Resources/icons.txt and compiled into the application's resources.
icons_package=$(npm_fetch @tabler/icons 3.51.0)
check_file "$icons_package/LICENSE" 1073 b740a1d46122672da62833e97f7e7c8a13fa85cbc7445b584b297cc00dde93db
while read -r _symbol icon_file icon_size icon_sum; do
    case "$_symbol" in '#'* | '') continue ;; esac
    check_file "$icons_package/icons/$icon_file" "$icon_size" "$icon_sum"
done < "$root/app/Resources/icons.txt"
unset icons_package _symbol icon_file icon_size icon_sum
