<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="ko_KR">
<context>
    <name>orva::sender::SenderWindow</name>
    <message>
        <source>소리 없음</source>
        <translation>无声音</translation>
    </message>
    <message>
        <source>보내는 중: %1 · ORVA 목록에 알릴 수 없습니다: 이 컴퓨터의 mDNS 서비스(avahi-daemon)가 실행 중이 아닙니다</source>
        <translation>发送中：%1 · 无法通告给 ORVA：本机的 mDNS 服务（avahi-daemon）没有运行</translation>
    </message>
    <message>
        <source>보내는 중: %1 · ORVA 목록에 알릴 수 없습니다: %2</source>
        <translation>发送中：%1 · 无法通告给 ORVA：%2</translation>
    </message>
    <message>
        <source>보내는 중: %1 · 이 컴퓨터의 소리를 가져올 수 없어 소리 없이 보냅니다: %2</source>
        <translation>发送中：%1 · 无法获取本机声音，正在无声音发送：%2</translation>
    </message>
    <message>
        <source>avahi-daemon을 시작하면 (sudo systemctl enable --now avahi-daemon) 같은 네트워크의 ORVA 목록에 나타납니다.</source>
        <translation>启动 avahi-daemon（sudo systemctl enable --now avahi-daemon）后，本信号源会出现在同一网络的 ORVA 列表中。</translation>
    </message>
    <message>
        <source>알리지 못하는 동안에는 ORVA 목록에 나오지 않습니다. avahi-daemon이 실행 중인지, 시스템 로그에 오류가 있는지 확인하세요.</source>
        <translation>在通告成功之前，本信号源不会出现在 ORVA 列表中。请确认 avahi-daemon 正在运行，并查看系统日志中的错误。</translation>
    </message>
    <message>
        <source>화면 공유 창에서 고른 화면</source>
        <translation>在共享对话框中选择的屏幕</translation>
    </message>
    <message>
        <source>화면 공유 창에서 고른 창</source>
        <translation>在共享对话框中选择的窗口</translation>
    </message>
    <message>
        <source>영역 지정 (화면 공유 창에서 고른 화면)</source>
        <translation>指定区域（在共享对话框中选择的屏幕）</translation>
    </message>
    <message>
        <source>ORVA 화면 보내기</source>
        <translation>ORVA Riradi Dezuro</translation>
    </message>
    <message>
        <source>보낼 화면</source>
        <translation>要发送的画面</translation>
    </message>
    <message>
        <source>너비 </source>
        <translation>宽 </translation>
    </message>
    <message>
        <source>높이 </source>
        <translation>高 </translation>
    </message>
    <message>
        <source>이름</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>ORVA의 입력 목록에 보이는 이름입니다. 비워 두면 'PC 이름 - 화면 번호'를 씁니다.</source>
        <translation>显示在 ORVA 输入列表中的名称。留空则使用“计算机名 - 屏幕 编号”。</translation>
    </message>
    <message>
        <source>프레임 속도</source>
        <translation>帧率</translation>
    </message>
    <message>
        <source>해상도</source>
        <translation>分辨率</translation>
    </message>
    <message>
        <source>원본</source>
        <translation>原始</translation>
    </message>
    <message>
        <source>1920×1080보다 큰 화면을 줄여서 보냅니다 (네트워크 사용량이 줄어듭니다).</source>
        <translation>大于 1920×1080 的画面会先缩小再发送（减少网络流量）。</translation>
    </message>
    <message>
        <source>이 컴퓨터의 소리도 보내기</source>
        <translation>同时发送本机声音</translation>
    </message>
    <message>
        <source>컴퓨터를 켜면 자동으로 실행</source>
        <translation>开机时自动启动</translation>
    </message>
    <message>
        <source>고급</source>
        <translation>高级</translation>
    </message>
    <message>
        <source>이 ORVA에서만 보이기</source>
        <translation>仅在此 ORVA 中显示</translation>
    </message>
    <message>
        <source>모든 ORVA (비워 두기)</source>
        <translation>所有 ORVA（留空）</translation>
    </message>
    <message>
        <source>받을 ORVA가 있는 컴퓨터의 이름을 적으면 다른 ORVA의 목록에는 나오지 않습니다. 보안 기능은 아닙니다: 주소를 아는 OMT 프로그램은 여전히 받을 수 있습니다.</source>
        <translation>填写运行接收方 ORVA 的计算机名称后，其他 ORVA 的列表中将不会出现此信号源。这不是安全功能：知道地址的 OMT 程序仍然可以接收。</translation>
    </message>
    <message>
        <source>macOS에서 화면을 보내려면 '화면 및 시스템 오디오 녹음' 권한이 필요합니다. 아래 버튼을 누르고 시스템 설정에서 'ORVA 화면 보내기'를 켠 뒤, 이 앱을 다시 실행하세요.</source>
        <translation>在 macOS 上发送画面需要“录屏与系统录音”权限。请按下方按钮，在系统设置中打开“ORVA Riradi Dezuro”，然后重新打开本应用。</translation>
    </message>
    <message>
        <source>권한 요청</source>
        <translation>请求权限</translation>
    </message>
    <message>
        <source>시스템 설정 열기</source>
        <translation>打开系统设置</translation>
    </message>
    <message>
        <source>시스템 언어</source>
        <translation>系统语言</translation>
    </message>
    <message>
        <source>정보</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>디스플레이 %1 (%2×%3)</source>
        <translation>显示器 %1（%2×%3）</translation>
    </message>
    <message>
        <source>창: %1</source>
        <translation>窗口：%1</translation>
    </message>
    <message>
        <source>영역 지정 (디스플레이 %1)</source>
        <translation>指定区域（显示器 %1）</translation>
    </message>
    <message>
        <source>창: %1 (열려 있지 않음)</source>
        <translation>窗口：%1（未打开）</translation>
    </message>
    <message>
        <source>자동 실행을 바꿀 수 없습니다: %1</source>
        <translation>无法更改开机启动：%1</translation>
    </message>
    <message>
        <source>멈춤</source>
        <translation>已停止</translation>
    </message>
    <message>
        <source>정지 화면</source>
        <translation>静止画面</translation>
    </message>
    <message>
        <source>정지 화면을 보내는 중: 보내던 디스플레이 %1의 연결이 끊겼습니다. 다시 연결되면 이어서 보냅니다.</source>
        <translation>正在发送静止画面：正在发送的显示器 %1 已断开连接。重新连接后将继续发送。</translation>
    </message>
    <message>
        <source>정지 화면을 보내는 중: 보내던 창 '%1'이(가) 닫혔습니다. 같은 제목의 창이 열리면 이어서 보냅니다.</source>
        <translation>正在发送静止画面：正在发送的窗口“%1”已关闭。打开同名窗口后将继续发送。</translation>
    </message>
    <message>
        <source>정지 화면을 보내는 중: 화면을 가져올 수 없습니다: %1</source>
        <translation>正在发送静止画面：无法捕获屏幕：%1</translation>
    </message>
    <message>
        <source>디스플레이 %1 (연결되어 있지 않음)</source>
        <translation>显示器 %1（未连接）</translation>
    </message>
    <message>
        <source>방송 중</source>
        <translation>直播中</translation>
    </message>
    <message>
        <source>보내는 중</source>
        <translation>发送中</translation>
    </message>
    <message>
        <source>● ORVA로 송출 중 · 방송 중</source>
        <translation>● 正在向 ORVA 输出 · 直播中</translation>
    </message>
    <message>
        <source>● ORVA로 송출 중</source>
        <translation>● 正在向 ORVA 输出</translation>
    </message>
    <message>
        <source>보내기 중지</source>
        <translation>停止发送</translation>
    </message>
    <message>
        <source>보내기 시작</source>
        <translation>开始发送</translation>
    </message>
    <message>
        <source>시작할 수 없습니다: %1</source>
        <translation>无法开始：%1</translation>
    </message>
    <message>
        <source>화면을 가져오는 데 문제가 있습니다: %1</source>
        <translation>采集画面时出现问题：%1</translation>
    </message>
    <message>
        <source>보내는 중: %1 · 받는 곳 %2 · %3×%4 · %5 fps · %6 Mbps</source>
        <translation>发送中：%1 · 接收方 %2 · %3×%4 · %5 fps · %6 Mbps</translation>
    </message>
    <message>
        <source>ORVA에서 방송 중</source>
        <translation>正在 ORVA 中直播</translation>
    </message>
    <message>
        <source>ORVA 미리보기에 있음</source>
        <translation>在 ORVA 预览中</translation>
    </message>
    <message>
        <source>보내는 중: %1 · 받는 ORVA를 기다리는 중</source>
        <translation>发送中：%1 · 正在等待 ORVA 接收</translation>
    </message>
    <message>
        <source>'보내기 시작'을 누르면 같은 네트워크의 ORVA 입력 목록에 이 화면이 나타납니다.</source>
        <translation>按“开始发送”后，此画面会出现在同一网络中 ORVA 的输入列表里。</translation>
    </message>
    <message>
        <source>ORVA에 보이지 않으면: 두 컴퓨터가 같은 네트워크인지, 방화벽이 'ORVA Riradi Dezuro'를 허용했는지 확인하세요.</source>
        <translation>ORVA 中看不到？请确认两台计算机在同一网络中，并且防火墙允许“ORVA Riradi Dezuro”。</translation>
    </message>
    <message>
        <source>연결 끊기</source>
        <translation>断开连接</translation>
    </message>
    <message>
        <source>이 PC를 ORVA 계정에서 끊을까요? ORVA의 [내 기기] 목록에서 사라지고, 다시 쓰려면 기기 PIN을 다시 넣어야 합니다.</source>
        <translation>要将此电脑与 ORVA 账户断开吗？它将从 ORVA 的 [我的设备] 中消失，再次使用时需要重新输入设备 PIN。</translation>
    </message>
    <message>
        <source>내 ORVA에 연결</source>
        <translation>连接到我的 ORVA</translation>
    </message>
    <message>
        <source>ORVA에서 이 PC의 연결을 해제했습니다. 다시 쓰려면 기기 PIN을 다시 넣으세요.</source>
        <translation>ORVA 已移除此电脑。如需再次使用，请重新输入设备 PIN。</translation>
    </message>
    <message>
        <source>기기 PIN을 한 번 넣으면 이 PC가 ORVA의 입력 추가 › ORVA PC 캡처 › [내 기기]에 나타나고, ORVA에서 고르면 바로 보내기 시작합니다.</source>
        <translation>输入一次设备 PIN 后，此电脑会出现在 ORVA 的 添加输入 › ORVA PC 采集 › [我的设备] 中；在 ORVA 中选中后会立即开始发送。</translation>
    </message>
    <message>
        <source>연결됨: ORVA 계정</source>
        <translation>已连接：ORVA 账户</translation>
    </message>
    <message>
        <source>연결됨: %1 계정의 ORVA</source>
        <translation>已连接：%1 的 ORVA</translation>
    </message>
    <message>
        <source>ORVA 설정 › 내 기기에 있는 8자리 기기 PIN (QR 옆 6자리 식별 코드와 다릅니다)</source>
        <translation>ORVA 设置 › 我的设备 中的 8 位设备 PIN（不是二维码旁的 6 位连接码）</translation>
    </message>
    <message>
        <source>ORVA가 이 PC를 받고 있습니다. ORVA에서 입력을 지우면 보내기 전 상태로 돌아갑니다.</source>
        <translation>ORVA 正在接收此电脑。在 ORVA 中删除该输入后，将恢复到发送前的状态。</translation>
    </message>
    <message>
        <source>ORVA가 내 기기 목록을 보고 있습니다 (몇 초마다 이 화면의 작은 미리보기를 보냅니다).</source>
        <translation>ORVA 正在查看设备列表（每隔几秒发送一次此画面的小预览）。</translation>
    </message>
    <message>
        <source>ORVA에서 이 PC를 고르면 바로 보내기 시작합니다. 같은 네트워크에서만 됩니다.</source>
        <translation>在 ORVA 中选中此电脑后会立即开始发送。仅限同一网络。</translation>
    </message>
    <message>
        <source>ORVA 서버에 연결하는 중…</source>
        <translation>正在连接 ORVA 服务器…</translation>
    </message>
    <message>
        <source>연결하는 중…</source>
        <translation>正在连接…</translation>
    </message>
    <message>
        <source>연결</source>
        <translation>连接</translation>
    </message>
    <message>
        <source>ORVA 화면 보내기 %1</source>
        <translation>ORVA Riradi Dezuro %1</translation>
    </message>
    <message>
        <source>이 컴퓨터의 화면을 Open Media Transport(OMT)로 같은 네트워크의 ORVA에 보냅니다.</source>
        <translation>通过 Open Media Transport (OMT) 将本机画面发送到同一网络中的 ORVA。</translation>
    </message>
</context>
<context>
    <name>orva::sender::main</name>
    <message>
        <source>열기</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>보내기 시작</source>
        <translation>开始发送</translation>
    </message>
    <message>
        <source>보내기 중지</source>
        <translation>停止发送</translation>
    </message>
    <message>
        <source>끝내기</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>ORVA 화면 보내기</source>
        <translation>ORVA Riradi Dezuro</translation>
    </message>
    <message>
        <source>ORVA로 송출 중 (받는 곳 %1)</source>
        <translation>正在向 ORVA 输出（接收方：%1）</translation>
    </message>
    <message>
        <source>보내는 중 (받는 곳 %1)</source>
        <translation>发送中（接收方：%1）</translation>
    </message>
    <message>
        <source>정지 화면 (디스플레이 연결 끊김)</source>
        <translation>静止画面（显示器已断开）</translation>
    </message>
    <message>
        <source>정지 화면 (창 닫힘)</source>
        <translation>静止画面（窗口已关闭）</translation>
    </message>
    <message>
        <source>정지 화면 (화면을 가져올 수 없음)</source>
        <translation>静止画面（无法捕获屏幕）</translation>
    </message>
    <message>
        <source>ORVA로 송출 중: ORVA에서 이 PC를 골랐습니다.</source>
        <translation>正在向 ORVA 输出：ORVA 选中了此电脑。</translation>
    </message>
</context>
<context>
    <name>orva::sender::OrvaLink</name>
    <message>
        <source>기기 PIN은 8자리입니다 (숫자 0·1과 글자 O·I·L은 쓰지 않습니다).</source>
        <translation>设备 PIN 为 8 位（不含数字 0、1 和字母 O、I、L）。</translation>
    </message>
    <message>
        <source>ORVA 서버가 제때 답하지 않았습니다. 잠시 뒤에 다시 하세요.</source>
        <translation>ORVA 服务器未及时响应。请稍后再试。</translation>
    </message>
    <message>
        <source>ORVA 서버에 연결할 수 없습니다. 인터넷 연결을 확인하세요.</source>
        <translation>无法连接 ORVA 服务器。请检查网络连接。</translation>
    </message>
    <message>
        <source>ORVA 서버 오류 (%1)</source>
        <translation>ORVA 服务器错误（%1）</translation>
    </message>
    <message>
        <source>이 PIN을 가진 계정이 없습니다. ORVA 설정 › 내 기기의 8자리 기기 PIN을 확인하세요.</source>
        <translation>没有使用此 PIN 的账户。请检查 ORVA 设置 › 我的设备 中的 8 位设备 PIN。</translation>
    </message>
    <message>
        <source>이 계정에 연결된 기기가 너무 많습니다. ORVA 설정 › 내 기기에서 쓰지 않는 기기를 해제하세요.</source>
        <translation>此账户连接的设备过多。请在 ORVA 设置 › 我的设备 中移除不再使用的设备。</translation>
    </message>
    <message>
        <source>너무 많이 시도했습니다. %1분 뒤에 다시 하세요.</source>
        <translation>尝试次数过多。请在 %1 分钟后重试。</translation>
    </message>
    <message>
        <source>이 PC에 연결 정보를 저장할 수 없습니다: %1</source>
        <translation>无法在此电脑上保存连接信息：%1</translation>
    </message>
    <message>
        <source>ORVA가 이 PC를 골랐지만 보내기를 시작할 수 없습니다: %1</source>
        <translation>ORVA 选中了此电脑，但无法开始发送：%1</translation>
    </message>
    <message>
        <source>%1은(는) 쓸 수 있는 주소가 아닙니다</source>
        <translation>%1 不是可用的地址</translation>
    </message>
    <message>
        <source>%1은(는) 암호화되지 않았고 이 PC에 있지도 않습니다</source>
        <translation>%1 未加密，也不在这台电脑上</translation>
    </message>
    <message>
        <source>%1: %2 주소만 쓸 수 있습니다</source>
        <translation>%1：只能使用 %2 地址</translation>
    </message>
    <message>
        <source>ORVA 서버 주소가 기기 키를 보내기에 안전하지 않습니다: %1</source>
        <translation>ORVA 服务器地址不够安全，不能发送设备密钥：%1</translation>
    </message>
    <message>
        <source>ORVA 릴레이 주소가 이 기기에 안전하지 않습니다: %1</source>
        <translation>ORVA 中继地址对此设备不安全：%1</translation>
    </message>
    <message>
        <source>프록시 %1에서 연결을 거부했습니다.</source>
        <translation>代理 %1 拒绝了连接。</translation>
    </message>
    <message>
        <source>407: 사용자 이름과 암호가 필요합니다</source>
        <translation>407：需要凭据</translation>
    </message>
    <message>
        <source>403: 허용되지 않습니다</source>
        <translation>403：不允许</translation>
    </message>
    <message>
        <source>프록시 %1에서 연결을 거부했습니다 (%2).</source>
        <translation>代理 %1 拒绝了连接（%2）。</translation>
    </message>
    <message>
        <source>이 프로그램은 프록시 %1을(를) 쓸 수 없습니다 (%2에서 설정).</source>
        <translation>本程序无法使用代理 %1（在 %2 中设置）。</translation>
    </message>
    <message>
        <source>프록시 %1에 연결할 수 없습니다. 프록시 설정을 확인하세요.</source>
        <translation>无法连接代理 %1。请检查代理设置。</translation>
    </message>
</context>
<context>
    <name>orva::sender::SenderSettings</name>
    <message>
        <source>%1 - 화면 %2</source>
        <translation>%1 - 屏幕 %2</translation>
    </message>
</context>
<context>
    <name>ProcessLoopback</name>
    <message>
        <source>사운드 서버에 연결할 수 없습니다 (%1)</source>
        <translation>无法连接到声音服务器 (%1)</translation>
    </message>
    <message>
        <source>사운드 서버가 출력 장치의 모니터를 열지 않습니다</source>
        <translation>声音服务器未打开输出设备的监听源</translation>
    </message>
    <message>
        <source>사운드 서버가 응답하지 않습니다</source>
        <translation>声音服务器没有响应</translation>
    </message>
    <message>
        <source>기본 출력 장치의 모니터를 열 수 없습니다 (%1)</source>
        <translation>无法打开默认输出设备的监听源 (%1)</translation>
    </message>
    <message>
        <source>오디오 형식을 열 수 없습니다 (%1)</source>
        <translation>无法打开音频格式 (%1)</translation>
    </message>
    <message>
        <source>캡처를 시작할 수 없습니다 (%1)</source>
        <translation>无法开始采集 (%1)</translation>
    </message>
    <message>
        <source>사운드 서버가 멈췄습니다</source>
        <translation>声音服务器已停止</translation>
    </message>
    <message>
        <source>사운드 서버가 연결을 받지 않습니다</source>
        <translation>声音服务器拒绝连接</translation>
    </message>
    <message>
        <source>그런 장치나 서버가 없습니다</source>
        <translation>没有这样的设备或服务器</translation>
    </message>
    <message>
        <source>사운드 서버가 녹음을 끊었습니다</source>
        <translation>声音服务器结束了录音</translation>
    </message>
    <message>
        <source>사운드 서버가 접근을 막았습니다</source>
        <translation>声音服务器拒绝访问</translation>
    </message>
    <message>
        <source>사운드 서버가 제때 답하지 않습니다</source>
        <translation>声音服务器未及时响应</translation>
    </message>
    <message>
        <source>사운드 서버와의 연결이 끊어졌습니다 (%1). 다시 연결하는 중…</source>
        <translation>与声音服务器的连接已断开 (%1)，正在重新连接…</translation>
    </message>
    <message>
        <source>녹음이 끊어졌습니다 (%1). 다시 여는 중…</source>
        <translation>录音中断了 (%1)，正在重新打开…</translation>
    </message>
    <message>
        <source>시스템 소리를 보내려면 PulseAudio 또는 PipeWire가 필요합니다</source>
        <translation>发送系统声音需要 PulseAudio 或 PipeWire</translation>
    </message>
    <message>
        <source>프로세스 루프백을 시작할 수 없습니다 (%1, Windows 10 2004 이상 필요)</source>
        <translation>无法启动进程环回 (%1，需要 Windows 10 2004 或更高版本)</translation>
    </message>
    <message>
        <source>Windows 오디오가 응답하지 않습니다</source>
        <translation>Windows 音频没有响应</translation>
    </message>
    <message>
        <source>프로세스 루프백 장치를 열 수 없습니다 (%1)</source>
        <translation>无法打开进程环回设备 (%1)</translation>
    </message>
    <message>
        <source>Windows 오디오가 프로세스 루프백 장치를 열지 않습니다</source>
        <translation>Windows 音频未打开进程环回设备</translation>
    </message>
    <message>
        <source>기본 출력 장치를 열 수 없습니다 (%1)</source>
        <translation>无法打开默认输出设备 (%1)</translation>
    </message>
    <message>
        <source>오디오 장치가 없어졌거나 바뀌었습니다</source>
        <translation>音频设备已移除或已更换</translation>
    </message>
    <message>
        <source>Windows 오디오 서비스가 실행 중이 아닙니다</source>
        <translation>Windows 音频服务未运行</translation>
    </message>
    <message>
        <source>장치가 이 오디오 형식을 받지 않습니다</source>
        <translation>设备不接受此音频格式</translation>
    </message>
    <message>
        <source>다른 프로그램이 장치를 혼자 쓰고 있습니다</source>
        <translation>另一个程序正在独占使用该设备</translation>
    </message>
    <message>
        <source>출력 장치가 없습니다</source>
        <translation>没有输出设备</translation>
    </message>
    <message>
        <source>이 장치에서는 소리를 녹음할 수 없습니다</source>
        <translation>无法从此设备录制声音</translation>
    </message>
    <message>
        <source>Windows 오디오 오류</source>
        <translation>Windows 音频错误</translation>
    </message>
</context>
<context>
    <name>orva::sender::PortalCapture</name>
    <message>
        <source>세션 버스에 연결할 수 없어 화면 공유 포털을 쓸 수 없습니다</source>
        <translation>无法连接会话总线，不能使用屏幕共享门户</translation>
    </message>
    <message>
        <source>화면 공유 스트림이 끊어졌습니다. 다시 연결하는 중… (%1)</source>
        <translation>屏幕共享流已中断，正在重新连接…（%1）</translation>
    </message>
    <message>
        <source>화면 공유 스트림이 끊어졌고 다시 연결할 수 없습니다: %1</source>
        <translation>屏幕共享流已中断，无法重新连接：%1</translation>
    </message>
    <message>
        <source>선택한 영역이 공유된 화면(%1×%2)을 벗어나, 화면 안에 있는 부분만 보냅니다</source>
        <translation>所选区域超出了共享的屏幕（%1×%2），只发送屏幕内的部分</translation>
    </message>
    <message>
        <source>선택한 영역이 공유된 화면(%1×%2) 밖에 있어 마지막 그림을 계속 보냅니다</source>
        <translation>所选区域位于共享的屏幕（%1×%2）之外，继续发送最后一幅画面</translation>
    </message>
    <message>
        <source>PipeWire 화면 스트림을 열 수 없습니다: %1</source>
        <translation>无法打开 PipeWire 屏幕流：%1</translation>
    </message>
</context>
<context>
    <name>orva::sender::wayland::ScreenCastPortal</name>
    <message>
        <source>세션 버스에 연결할 수 없어 화면 공유 포털을 쓸 수 없습니다</source>
        <translation>无法连接会话总线，不能使用屏幕共享门户</translation>
    </message>
    <message>
        <source>화면 공유 포털(org.freedesktop.portal.ScreenCast)이 없습니다: %1</source>
        <translation>没有屏幕共享门户 (org.freedesktop.portal.ScreenCast)：%1</translation>
    </message>
    <message>
        <source>이 데스크톱의 화면 공유로는 창을 고를 수 없습니다</source>
        <translation>此桌面的屏幕共享无法选择窗口</translation>
    </message>
    <message>
        <source>이 데스크톱의 화면 공유로는 화면을 고를 수 없습니다</source>
        <translation>此桌面的屏幕共享无法选择屏幕</translation>
    </message>
    <message>
        <source>화면 공유 포털 오류: %1</source>
        <translation>屏幕共享门户错误：%1</translation>
    </message>
    <message>
        <source>화면 공유가 취소되었습니다</source>
        <translation>屏幕共享已取消</translation>
    </message>
    <message>
        <source>데스크톱이 화면 공유를 거부했습니다</source>
        <translation>桌面拒绝了屏幕共享</translation>
    </message>
    <message>
        <source>화면 공유 포털이 보낼 화면을 주지 않았습니다</source>
        <translation>屏幕共享门户未提供要发送的屏幕</translation>
    </message>
    <message>
        <source>데스크톱이 화면 공유를 끝냈습니다</source>
        <translation>桌面结束了屏幕共享</translation>
    </message>
</context>
</TS>
